#include "cli/SessionCommand.h"

#include <optional>

#include "base/AppPaths.h"
#include "base/Synchronize.h"
#include "cli/Arguments.h"
#include "cli/Nimbrelctl.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/ReceivedText.h"

namespace cli {

namespace {

constexpr const char* kSessionUsage =
    "usage: nimbrelctl connect [--timeout SECONDS] [--mailbox NAME]\n"
    "       nimbrelctl disconnect [--timeout SECONDS] [--mailbox NAME]\n"
    "\n"
    "  connect      asks the server to bring the line up and prints each state it\n"
    "               announces; exit 0 once the line is up\n"
    "  disconnect   asks the server to take the line down; exit 0 once it is down\n"
    "  Exit 1 on an error announcement or when the timeout (default 60 s) passes. A server\n"
    "  that already has the line up (or down) does not answer. Run it on a machine where\n"
    "  Nimbrel is not running: only one copy per machine hears the bus.\n";

// The word each state notification is printed with, or null for other codes.
const char* StateWord(int32_t code) {
  switch (code) {
    case ipc::NM_CONNECTING:
      return "connecting";
    case ipc::NM_CONNECTED:
      return "connected";
    case ipc::NM_DISCONNECTING:
      return "disconnecting";
    case ipc::NM_DISCONNECTED:
      return "disconnected";
    case ipc::NM_STATUS:
      return "status";
    case ipc::NM_ERROR:
      return "error";
    default:
      return nullptr;
  }
}

struct Follower {
  SessionRequest request;
  std::ostream* out;
  std::optional<int> result;

  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
    const char* word = StateWord(packet.MsgId);
    if (!word || result)
      return;
    *out << word;
    // The text comes from anyone on the LAN: no control sequences reach the terminal.
    if (!packet.MSG.empty())
      *out << '\t' << ipc::ShownText(packet.MSG, ipc::kMaxShownTextBytes);
    *out << std::endl;
    if (packet.MsgId == ipc::NM_ERROR)
      result = kExitFailed;
    else if (packet.MsgId ==
             (request == SessionRequest::Connect ? ipc::NM_CONNECTED : ipc::NM_DISCONNECTED))
      result = kExitDone;
  }
};

}  // namespace

int FollowSession(ipc::TCustomNotify& notifier, SessionRequest request,
                  const std::string& requester, std::chrono::milliseconds timeout,
                  std::ostream& out, std::ostream& err) {
  Follower follower{request, &out, std::nullopt};
  const auto handler = ipc::TNotifyPacketEvent::Of<&Follower::Handle>(follower);
  notifier.AddHandler(handler);
  if (!notifier.Listening()) {
    notifier.RemoveHandler(handler);
    err << "nimbrelctl: the bus is held by another copy on this machine (is Nimbrel running "
           "here?); nothing was asked\n";
    return kExitFailed;
  }
  notifier.Notify(request == SessionRequest::Connect ? ipc::NM_CONNECT : ipc::NM_DISCONNECT, "",
                  nullptr, requester);
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!follower.result && std::chrono::steady_clock::now() < end)
    base::CheckSynchronize(std::chrono::milliseconds(5));
  notifier.RemoveHandler(handler);
  if (!follower.result) {
    err << "nimbrelctl: no "
        << (request == SessionRequest::Connect ? "connection" : "disconnection")
        << " announced within the timeout\n";
    return kExitFailed;
  }
  return *follower.result;
}

namespace {

int RunSessionCommand(SessionRequest request, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, {"timeout", "mailbox"}, {}, err);
  if (parsed && parsed->help) {
    out << kSessionUsage;
    return kExitDone;
  }
  std::optional<long long> seconds = 60;
  if (parsed && parsed->Has("timeout"))
    seconds = ParseWholeNumber(parsed->Option("timeout"), 0, 86400);
  if (!parsed || !parsed->words.empty() || !seconds ||
      (parsed->Has("mailbox") && parsed->Option("mailbox").empty())) {
    err << kSessionUsage;
    return kExitUsage;
  }
  ipc::TMailSlotNotify notifier;
  if (parsed->Has("mailbox"))
    notifier.SetMailBox(parsed->Option("mailbox"));
  return FollowSession(notifier, request, base::GetLocalComputerName(),
                       std::chrono::seconds(*seconds), out, err);
}

}  // namespace

int RunConnectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunSessionCommand(SessionRequest::Connect, args, out, err);
}

int RunDisconnectCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
  return RunSessionCommand(SessionRequest::Disconnect, args, out, err);
}

}  // namespace cli
