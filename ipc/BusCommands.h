// The bus commands of the command-line client, Qt-free so nimbrelctl links no Qt:
//
//   send CODE [TEXT] [--to NAME] [--mailbox NAME]
//       posts (no --to) or sends the notification; exit 0.
//   listen [--count N] [--timeout SECONDS] [--mailbox NAME]
//       prints one line per notification received, fields tab-separated: MsgId,
//       Dispatcher, Receiver, UserName, PrgName, ProcessId, MSG. Ends after N
//       notifications (exit 0) or when the timeout passes (exit 1 when that leaves fewer
//       than N; exit 0 without --count). Exit 1 when the mailbox is held by another
//       copy on this machine.
//
// Arguments are those after the command word. Usage errors print to err and return 2.
// Both run on the calling thread, which must be the main thread.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ipc {

int RunSendCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunListenCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace ipc
