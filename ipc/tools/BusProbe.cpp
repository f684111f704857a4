// A copy of the bus for tests that run several hosts (network namespaces): it listens on
// a mailbox, reports every notification on standard output and sends what standard
// input asks for, until standard input ends.
//
//   ipc_bus_probe MAILBOX
//   stdin:  send CODE RECEIVER TEXT...      (RECEIVER "*" for every machine)
//   stdout: ready LISTENING COMPUTERNAME    once, at start (LISTENING 1 or 0)
//           got MSGID DISPATCHER RECEIVER MSG   per notification, tab-separated
//
// The scope comes from NIMBREL_BUS as for every copy of the program.
#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <sstream>
#include <string>

#include "base/Synchronize.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/Notifier.h"
#include "ipc/Units.h"
#include "platform/SystemIdentity.h"

namespace {

struct Reporter {
  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
    std::cout << "got\t" << packet.MsgId << '\t' << packet.Dispatcher << '\t' << packet.Receiver
              << '\t' << packet.MSG << std::endl;
  }
};

// Runs one command line; false for a line it does not understand.
bool RunCommand(const std::string& line) {
  std::istringstream in(line);
  std::string verb, receiver, text;
  int code = 0;
  if (!(in >> verb >> code >> receiver) || verb != "send")
    return false;
  std::getline(in >> std::ws, text);
  ipc::SendNotify(code, receiver, text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ipc_bus_probe MAILBOX\n";
    return 2;
  }
  ipc::StartUnits();
  dynamic_cast<ipc::TMailSlotNotify&>(ipc::GlobalNotifier()).SetMailBox(argv[1]);
  Reporter reporter;
  ipc::RegisterNotifyHandler(ipc::TNotifyPacketEvent::Of<&Reporter::Handle>(reporter));
  std::cout << "ready " << (ipc::GlobalNotifier().Listening() ? 1 : 0) << ' '
            << platform::ComputerName() << std::endl;

  std::string pending;
  for (;;) {
    base::CheckSynchronize();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 5) <= 0)
      continue;
    char buffer[4096];
    const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (size <= 0)
      break;
    pending.append(buffer, static_cast<std::size_t>(size));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!RunCommand(line))
        std::cerr << "ipc_bus_probe: not understood: " << line << '\n';
    }
  }
  ipc::UnregisterNotifyHandler(ipc::TNotifyPacketEvent::Of<&Reporter::Handle>(reporter));
  ipc::EndUnits();
  return 0;
}
