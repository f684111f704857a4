// A hostile host on the bus, for the multi-host tests: it sends what no copy of the
// program would, in the scope of NIMBREL_BUS, and exits.
//
//   nimbrel_hostile_host MAILBOX raw FILE               the file's bytes as one datagram
//   nimbrel_hostile_host MAILBOX bomb COUNT             "P" datagrams inflating to 16 MiB each
//   nimbrel_hostile_host MAILBOX forge COUNT AS         COUNT pairs of "connected" and
//                                                   "disconnected" announced as computer AS
//   nimbrel_hostile_host MAILBOX request CODE AS        one request (NM_CONNECT ...) as computer
//                                                   AS; "\n" and "\r" in AS are line breaks
//   nimbrel_hostile_host MAILBOX flood COUNT            COUNT status datagrams, as fast as it can
//
// Prints the number of datagrams sent.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "ipc/NotifyCodes.h"
#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
#include "platform/MailSlot.h"

namespace {

// A packet as a copy would write it, but in any computer's name.
std::string Packet(int32_t code, const std::string& as, const std::string& text) {
  ipc::TNotifyPacket packet;
  packet.FillSender();
  packet.Dispatcher = as;
  packet.Receiver = "*";
  packet.MsgId = code;
  packet.MSG = text;
  return packet.SaveToText();
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
      out += text[++i] == 'n' ? '\n' : '\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: nimbrel_hostile_host MAILBOX raw FILE | bomb COUNT | forge COUNT AS | "
                 "request CODE AS | flood COUNT\n";
    return 2;
  }
  ipc::StartUnits();
  const std::string mailbox = argv[1];
  const std::string verb = argv[2];
  const std::string argument = argv[3];
  auto slots = platform::CreateUdpMailSlots(platform::ReadBusScope(""));
  long sent = 0;
  const auto send = [&](const std::string& datagram) {
    sent += slots->Write("*", mailbox, datagram);
  };

  if (verb == "raw") {
    std::ifstream file(argument, std::ios::binary);
    send(std::string(std::istreambuf_iterator<char>(file), {}));
  } else if (verb == "bomb") {
    const std::string bomb = "P" + ipc::CompressText(std::string(std::size_t{16} << 20, '\0'));
    for (long i = 0; i < std::stol(argument); ++i)
      send(bomb);
  } else if (verb == "forge" && argc == 5) {
    const std::string up = Packet(ipc::NM_CONNECTED, argv[4], argv[4]);
    const std::string down = Packet(ipc::NM_DISCONNECTED, argv[4], "");
    for (long i = 0; i < std::stol(argument); ++i) {
      send(up);
      send(down);
    }
  } else if (verb == "request" && argc == 5) {
    send(Packet(std::stoi(argument), Unescaped(argv[4]), ""));
  } else if (verb == "flood") {
    const std::string status = Packet(ipc::NM_STATUS, "flood", "flooding");
    for (long i = 0; i < std::stol(argument); ++i)
      send(status);
  } else {
    std::cerr << "nimbrel_hostile_host: not understood\n";
    return 2;
  }
  std::cout << sent << std::endl;
  return 0;
}
