/*
 * Implements "nimbrelctl packet", which either builds a notification datagram from options and
 * prints it as hex, or reads hex back and prints the datagram's fields. RunPacketCommand parses
 * the options, picks encode or decode by the words, and starts the ipc units before either. Encode
 * fills a TNotifyPacket and passes SaveToText's bytes through ToHex, while Decode goes through
 * FromHex and then LoadFromText. An exit of 2 from either makes RunPacketCommand add the usage to
 * the error stream.
 */
#include <cstdint>
#include <limits>
#include <optional>

#include "base/ClassRegistry.h"
#include "base/Exceptions.h"
#include "cli/Arguments.h"
#include "cli/Nimbrelctl.h"
#include "ipc/NotifyPacket.h"
#include "ipc/Units.h"

namespace cli {

namespace {

constexpr const char* kPacketUsage =
    "usage: nimbrelctl packet encode [--code N] [--text T] [--to R] [--from PC] [--user U]\n"
    "                                [--program P] [--pid N] [--obj-class C]\n"
    "       nimbrelctl packet decode HEX\n"
    "\n"
    "  encode   prints the datagram of such a notification as lowercase hex; fields not\n"
    "           given are empty or 0; --obj-class attaches a new empty object of that\n"
    "           registered class\n"
    "  decode   prints the eight fields of a datagram as Name=value lines\n";

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    // The high nibble comes first, so the byte 0x3A gives "3a".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

std::optional<std::string> FromHex(std::string_view hex) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
    return -1;
  };
  // A hex text of odd length leaves half a byte, so it is refused.
  if (hex.size() % 2 != 0)
    return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    // Digits of either case are accepted. For example, "4F" gives 4 << 4 | 15 = 79.
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

int Encode(const Arguments& parsed, std::ostream& out, std::ostream& err) {
  ipc::TNotifyPacket packet;
  if (parsed.Has("code")) {
    // The range is int32_t's, so "2147483648" is refused rather than wrapped into a negative code.
    const auto code = ParseWholeNumber(parsed.Option("code"), std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max());
    if (!code) {
      err << "nimbrelctl: --code takes a whole number\n";
      return kExitUsage;
    }
    packet.MsgId = static_cast<int32_t>(*code);
  }
  if (parsed.Has("pid")) {
    // The range is that of uint32_t, so a negative pid is refused before the cast.
    const auto pid =
        ParseWholeNumber(parsed.Option("pid"), 0, std::numeric_limits<uint32_t>::max());
    if (!pid) {
      err << "nimbrelctl: --pid takes a whole number from 0 to 4294967295\n";
      return kExitUsage;
    }
    packet.ProcessId = static_cast<uint32_t>(*pid);
  }
  // Option returns an empty string for an absent option, which leaves any field not given empty,
  // as the usage says.
  packet.MSG = parsed.Option("text");
  packet.Receiver = parsed.Option("to");
  packet.Dispatcher = parsed.Option("from");
  packet.UserName = parsed.Option("user");
  packet.PrgName = parsed.Option("program");
  if (parsed.Has("obj-class")) {
    const std::string name = parsed.Option("obj-class");
    // A base::Exception from creating or attaching the object gives exit 1 and not a usage error,
    // so no usage is printed after the message.
    try {
      const std::unique_ptr<base::TObject> object = base::CreateObjectOfClass(name);
      packet.SetObj(object.get());
    } catch (const base::Exception& error) {
      err << "nimbrelctl: packet encode: " << error.Message() << "\n";
      return kExitFailed;
    }
  }
  out << ToHex(packet.SaveToText()) << "\n";
  return kExitDone;
}

int Decode(const std::string& hex, std::ostream& out, std::ostream& err) {
  const std::optional<std::string> datagram = FromHex(hex);
  // An empty HEX decodes successfully to no bytes, so the empty datagram is refused separately.
  if (!datagram || datagram->empty()) {
    err << "nimbrelctl: packet decode: \"" << hex << "\" is not a datagram in hexadecimal\n";
    return kExitUsage;
  }
  ipc::TNotifyPacket packet;
  try {
    // Bytes that fail to load give exit 1, while bad hex gives exit 2.
    packet.LoadFromText(*datagram);
  } catch (const base::Exception& error) {
    err << "nimbrelctl: packet decode: " << error.Message()
        << " (the bytes are no notification as copies send them)\n";
    return kExitFailed;
  }
  out << "Dispatcher=" << packet.Dispatcher << "\n"
      << "UserName=" << packet.UserName << "\n"
      << "PrgName=" << packet.PrgName << "\n"
      << "ProcessId=" << packet.ProcessId << "\n"
      << "Receiver=" << packet.Receiver << "\n"
      << "MsgId=" << packet.MsgId << "\n"
      << "MSG=" << packet.MSG << "\n"
      << "OBJ=" << packet.OBJ << "\n";
  return kExitDone;
}

}  // namespace

int RunPacketCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(
      args, {"code", "text", "to", "from", "user", "program", "pid", "obj-class"}, {}, err);
  if (parsed && parsed->help) {
    out << kPacketUsage;
    return kExitDone;
  }
  int status = kExitUsage;
  // Only encode takes options. Decode with any option falls through to the usage error.
  if (parsed && parsed->words.size() == 1 && parsed->words[0] == "encode") {
    ipc::StartUnits();
    status = Encode(*parsed, out, err);
  } else if (parsed && parsed->words.size() == 2 && parsed->words[0] == "decode" &&
             parsed->options.empty()) {
    ipc::StartUnits();
    status = Decode(parsed->words[1], out, err);
  }
  // Encode's number errors also return kExitUsage, so the usage follows their own message.
  if (status == kExitUsage)
    err << kPacketUsage;
  return status;
}

}  // namespace cli
