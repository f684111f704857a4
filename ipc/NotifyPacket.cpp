// Stand-in for the packet until the packet branch lands on main.
#include "ipc/NotifyPacket.h"

#include "base/AppPaths.h"
#include "base/Exceptions.h"
#include "platform/SystemIdentity.h"

namespace ipc {
namespace {

void PutLE(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutString(std::string& out, const std::string& text) {
  if (text.size() <= 255) {
    out += '\x06';
    PutLE(out, text.size(), 1);
  } else {
    out += '\x0C';
    PutLE(out, text.size(), 4);
  }
  out += text;
}

void PutInteger(std::string& out, int64_t value) {
  if (value >= -128 && value <= 127) {
    out += '\x02';
    PutLE(out, static_cast<uint64_t>(value), 1);
  } else if (value >= -32768 && value <= 32767) {
    out += '\x03';
    PutLE(out, static_cast<uint64_t>(value), 2);
  } else if (value >= INT32_MIN && value <= INT32_MAX) {
    out += '\x04';
    PutLE(out, static_cast<uint64_t>(value), 4);
  } else {
    out += '\x13';
    PutLE(out, static_cast<uint64_t>(value), 8);
  }
}

struct Reader {
  std::string_view rest;
  uint64_t Take(std::size_t bytes) {
    if (rest.size() < bytes)
      throw base::EReadError("Stream read error");
    uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
      value |= uint64_t{static_cast<unsigned char>(rest[i])} << (8 * i);
    rest.remove_prefix(bytes);
    return value;
  }
  std::string String() {
    const auto tag = Take(1);
    const std::size_t length = tag == 0x06                  ? Take(1)
                               : tag == 0x0C || tag == 0x14 ? Take(4)
                                                            : SIZE_MAX;
    if (length == SIZE_MAX || rest.size() < length)
      throw base::EReadError("Stream read error");
    std::string text(rest.substr(0, length));
    rest.remove_prefix(length);
    return text;
  }
  int64_t Integer() {
    switch (Take(1)) {
      case 0x02:
        return static_cast<int8_t>(Take(1));
      case 0x03:
        return static_cast<int16_t>(Take(2));
      case 0x04:
        return static_cast<int32_t>(Take(4));
      case 0x13:
        return static_cast<int64_t>(Take(8));
      default:
        throw base::EReadError("Invalid property value");
    }
  }
};

}  // namespace

void TNotifyPacket::FillSender() {
  Dispatcher = base::GetLocalComputerName();
  UserName = base::GetLocalUserName();
  ProcessId = static_cast<uint32_t>(platform::ProcessId());
  PrgName = base::GetAppName();
}

void TNotifyPacket::SetObj(const base::TObject* object) {
  if (object)
    throw base::EInvalidOperation("objects are not carried by the stand-in packet");
  OBJ.clear();
}

std::string TNotifyPacket::SaveToText() const {
  std::string out(1, kPlainPacketMarker);
  PutString(out, Dispatcher);
  PutString(out, UserName);
  PutString(out, PrgName);
  PutInteger(out, ProcessId);
  PutString(out, Receiver);
  PutInteger(out, MsgId);
  PutString(out, MSG);
  PutString(out, OBJ);
  return out;
}

void TNotifyPacket::LoadFromText(std::string_view text) {
  if (text.empty())
    return;
  if (text[0] == kCompressedPacketMarker)
    throw base::EReadError("compressed packets need the real codec");
  Reader reader{text.substr(1)};
  Dispatcher = reader.String();
  UserName = reader.String();
  PrgName = reader.String();
  ProcessId = static_cast<uint32_t>(reader.Integer());
  Receiver = reader.String();
  MsgId = static_cast<int32_t>(reader.Integer());
  MSG = reader.String();
  OBJ = reader.String();
}

}  // namespace ipc
