/*
 * Asks for the line to come up or go down and follows the answers until the line is where it was
 * asked to be, an error is announced, or the timeout passes. RunSessionCommand parses the options
 * and prefers a copy running on this machine, reached through FollowControlSession. Only when no
 * such copy answers does it build a bus notifier and use FollowSession. On the bus, a Follower
 * handler turns each packet into a printed line and a settled result while the main thread waits.
 * Both paths share PrintState, so they print the same lines and give the same exit statuses.
 */
#include "cli/SessionCommand.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "agent/ControlChannel.h"
#include "base/AppPaths.h"
#include "base/Synchronize.h"
#include "cli/Arguments.h"
#include "cli/BusNotifier.h"
#include "cli/LocalCopy.h"
#include "cli/Nimbrelctl.h"
#include "ipc/LineReport.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/ReceivedText.h"

namespace cli {

namespace {

constexpr const char* kSessionUsage =
    "usage: nimbrelctl connect [--timeout SECONDS] [--mailbox NAME] [--secret-file FILE]\n"
    "       nimbrelctl disconnect [--timeout SECONDS] [--mailbox NAME] [--secret-file FILE]\n"
    "\n"
    "  connect      asks for the line to come up and prints each state announced; exit 0\n"
    "               once the line is up\n"
    "  disconnect   asks for the line to go down; exit 0 once it is down\n"
    "  Exit 1 on an error announcement or when the timeout (default 60 s) passes.\n"
    "  Where Nimbrel runs on this machine, the request goes to that copy through its\n"
    "  control socket; elsewhere it goes on the bus (--mailbox). A line already up (or\n"
    "  down) prints connected (disconnected) at once; an older server, which does not\n"
    "  answer then, lets the timeout pass.\n"
    "  --secret-file FILE   the LAN's bus secret (owner-only file); without it, the file\n"
    "                       that NIMBREL_BUS_SECRET_FILE names, if set\n";

// Prints one state line as nimbrelctl always has; the result it settles, if any. The
// text comes from anyone on the LAN: no control sequences reach the terminal.
std::optional<int> PrintState(std::string_view word, std::string_view text, SessionRequest request,
                              std::ostream& out) {
  // The word always comes first, and the text follows after a tab only when there is one.
  out << word;
  if (!text.empty())
    out << '\t' << ipc::ShownText(text, ipc::kMaxShownTextBytes);
  out << std::endl;
  // An error announcement ends the wait with a failure whichever direction was asked.
  if (word == agent::control::kReplyError)
    return kExitFailed;
  // Only the word matching the request settles success: connected for Connect, disconnected for
  // Disconnect. A connecting or status word prints and leaves the result open.
  if (word == (request == SessionRequest::Connect ? agent::control::kReplyConnected
                                                  : agent::control::kReplyDisconnected))
    return kExitDone;
  return std::nullopt;
}

// The state a bus wait shares with its packet handler: Handle sets result once, and FollowSession
// polls it.
struct Follower {
  SessionRequest request;
  std::ostream* out;
  std::optional<int> result;

  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
    // After the first settling packet, every later packet is dropped, so nothing more prints.
    if (result)
      return;
    if (packet.MsgId == ipc::NM_LINEREPORT) {
      // A server tells the asker when the line is already as asked (it announces
      // nothing then); any other report is the line on its way, and the announcements
      // follow.
      const auto report = ipc::ParseLineReport(packet.MSG);
      // A report of the line already where it was asked prints the settling word itself, with the
      // caller only for Connect. A report that does not parse, or shows another state, prints
      // nothing.
      const bool connect = request == SessionRequest::Connect;
      if (report && report->State == (connect ? ipc::LineState::Up : ipc::LineState::Down))
        result = PrintState(
            connect ? agent::control::kReplyConnected : agent::control::kReplyDisconnected,
            connect ? report->Caller : std::string(), request, *out);
      return;
    }
    // Packet codes with no state word give null and are ignored.
    const char* word = agent::control::NotificationWord(packet.MsgId);
    if (word)
      result = PrintState(word, packet.MSG, request, *out);
  }
};

}  // namespace

int FollowSession(ipc::TCustomNotify& notifier, SessionRequest request,
                  const std::string& requester, std::chrono::milliseconds timeout,
                  std::ostream& out, std::ostream& err) {
  // The handler is added before Listening is checked, and it is taken off again on every path out,
  // since it was made from this local.
  Follower follower{request, &out, std::nullopt};
  const auto handler = ipc::TNotifyPacketEvent::Of<&Follower::Handle>(follower);
  notifier.AddHandler(handler);
  if (!notifier.Listening()) {
    notifier.RemoveHandler(handler);
    err << "nimbrelctl: the bus is held by another copy on this machine, and no copy "
           "answers on a control socket here (" +
               JoinedPaths(LocalControlPaths()) + "); nothing was asked\n";
    return kExitFailed;
  }
  // The request carries the requester as its text; the answers are heard through the handler added
  // above.
  notifier.Notify(request == SessionRequest::Connect ? ipc::NM_CONNECT : ipc::NM_DISCONNECT, "",
                  nullptr, requester);
  // The wait runs in 5 ms slices until Handle settles a result or the deadline passes.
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

int FollowControlSession(agent::TControlClient& client, SessionRequest request,
                         std::chrono::milliseconds timeout, std::ostream& out, std::ostream& err) {
  namespace control = agent::control;
  const bool connect = request == SessionRequest::Connect;
  // A request the copy does not take fails at once, before anything is read.
  if (!client.Send(connect ? control::kRequestConnect : control::kRequestDisconnect)) {
    err << "nimbrelctl: the copy on this machine did not take the request\n";
    return kExitFailed;
  }
  const auto end = std::chrono::steady_clock::now() + timeout;
  bool reported = false;
  for (;;) {
    // The time left is clamped at zero, so a late read gets no negative timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    const auto line = client.ReadLine(std::max(left, std::chrono::milliseconds(0)));
    // No line means either the timeout passed or the copy hung up; Ended() tells the two apart
    // below.
    if (!line)
      break;
    const auto parsed = control::ParseControlLine(*line);
    // Lines that do not parse are skipped and do not end the wait.
    if (!parsed)
      continue;
    if (parsed->Word == control::kReplyReport) {
      // Only the first report is the state at the request.
      if (std::exchange(reported, true))
        continue;
      const auto report = ipc::ParseLineReport(parsed->Text);
      // PrintState with the word matching the request always returns kExitDone, so the dereference
      // holds. For example, Connect gives kReplyConnected, which gives 0.
      if (report && report->State == (connect ? ipc::LineState::Up : ipc::LineState::Down))
        return *PrintState(connect ? control::kReplyConnected : control::kReplyDisconnected,
                           connect ? report->Caller : std::string(), request, out);
      continue;
    }
    // Other words are not printed; the state words print, and the loop goes on until one settles.
    if (parsed->Word == control::kReplyConnecting || parsed->Word == control::kReplyConnected ||
        parsed->Word == control::kReplyDisconnecting ||
        parsed->Word == control::kReplyDisconnected || parsed->Word == control::kReplyStatus ||
        parsed->Word == control::kReplyError) {
      if (const auto result = PrintState(parsed->Word, parsed->Text, request, out))
        return *result;
    }
  }
  if (client.Ended())
    err << "nimbrelctl: the copy on this machine ended the conversation before the line was "
        << (connect ? "up" : "down") << "\n";
  else
    err << "nimbrelctl: no " << (connect ? "connection" : "disconnection")
        << " announced within the timeout\n";
  return kExitFailed;
}

namespace {

// Shared by connect and disconnect, which differ only in the request.
int RunSessionCommand(SessionRequest request, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, {"timeout", "mailbox", kSecretFileOption}, {}, err);
  if (parsed && parsed->help) {
    out << kSessionUsage;
    return kExitDone;
  }
  // A failed parse or a bad --timeout both give no timeout, and so the usage and kExitUsage;
  // without --timeout the wait is 60 s.
  const std::optional<std::chrono::seconds> timeout =
      parsed ? WaitingCommandTimeout(*parsed,
                                     request == SessionRequest::Connect ? "connect" : "disconnect",
                                     std::chrono::seconds(60), err)
             : std::nullopt;
  if (!timeout) {
    err << kSessionUsage;
    return kExitUsage;
  }
  // A copy on this machine is asked through its control socket, and the bus options are not used
  // then.
  if (auto copy = ConnectLocalCopy())
    return FollowControlSession(copy->Client, request, *timeout, out, err);
  // MakeBusNotifier reports its own failure on err, which covers an unusable secret file.
  const auto notifier = MakeBusNotifier(*parsed, err);
  if (!notifier)
    return kExitFailed;
  if (parsed->Has("mailbox"))
    notifier->SetMailBox(parsed->Option("mailbox"));
  // This machine's name goes out as the requester.
  return FollowSession(*notifier, request, base::GetLocalComputerName(), *timeout, out, err);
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
