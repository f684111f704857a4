/*
 * Links a session to the local control server. Every request is answered first with the session's
 * current report. Connect and disconnect replies stay open as followers and receive each later
 * notification that the session's observer passes on. Status, show and unknown requests are
 * answered and closed at once. Followers whose clients have hung up are dropped at each request
 * and each packet.
 */
#include "agent/SessionControl.h"

#include <algorithm>

#include "ipc/LineReport.h"
#include "ipc/RefusalLog.h"

namespace agent {

TSessionControl::TSessionControl(TAgentSession& session, std::function<bool()> show)
    : session_(session), show_(std::move(show)) {
  // The observer captures this, so the destructor removes it first.
  observer_ = session_.AddObserver([this](const TAgentPacket& packet) { Follow(packet); });
}

TSessionControl::~TSessionControl() {
  session_.RemoveObserver(observer_);
  // The server, whose request callback captures this, goes before the other members.
  server_.reset();
}

TControlServer::OpenStatus TSessionControl::Listen(const std::string& path,
                                                   TControlServer::Access access,
                                                   std::string& message) {
  TControlServer::OpenResult opened = TControlServer::Open(
      path, access, [this](const std::string& request, std::shared_ptr<TControlReply> reply) {
        Handle(request, reply);
      });
  server_ = std::move(opened.Server);
  message = std::move(opened.Message);
  return opened.Status;
}

void TSessionControl::SetBusRefusals(std::function<platform::RefusalCounts()> refusals) {
  refusals_ = std::move(refusals);
}

void TSessionControl::Handle(const std::string& request,
                             const std::shared_ptr<TControlReply>& reply) {
  using namespace control;
  // Clients that left while the line stood still are forgotten here, not only when it moves.
  std::erase_if(followers_, [](const auto& follower) { return !follower->Open(); });
  // The report is built for every request, even show and unknown requests, which do not send it.
  const std::string report =
      FormatControlLine(kReplyReport, ipc::EncodeLineReport(session_.Report()));
  if (request == kRequestStatus) {
    reply->Write(report);
    if (refusals_)
      reply->Write(FormatControlLine(kReplyRefused, ipc::FormatRefusalCounts(refusals_())));
    reply->Close();
  } else if (request == kRequestConnect || request == kRequestDisconnect) {
    reply->Write(report);
    // Not closed: the reply stays in followers_ until its client hangs up.
    followers_.push_back(reply);
    // The same request as the window's button: the answers come back as notifications.
    if (request == kRequestConnect)
      session_.RequestConnect();
    else
      session_.RequestDisconnect();
  } else if (request == kRequestShow) {
    // A null show_ answers as a copy without a window.
    reply->Write(show_ && show_() ? kReplyShown : kReplyHeadless);
    reply->Close();
  } else {
    reply->Write(FormatControlLine(kReplyError, kUnknownRequestText));
    reply->Close();
  }
}

void TSessionControl::Follow(const TAgentPacket& packet) {
  std::erase_if(followers_, [](const auto& reply) { return !reply->Open(); });
  // Packets whose MsgId has no word reach no follower; the pruning above has already run anyway.
  const char* word = control::NotificationWord(packet.MsgId);
  if (!word)
    return;
  const std::string line = control::FormatControlLine(word, packet.MSG);
  for (const auto& reply : followers_)
    reply->Write(line);
}

}  // namespace agent
