// A session's answers on the local control channel (agent/ControlChannel.h): scripts on
// this machine ask what the line does and ask for it as the window's buttons do, and a
// second start of the program asks the running copy to come forward.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/AgentSession.h"
#include "agent/ControlChannel.h"
#include "platform/MailSlot.h"

namespace agent {

namespace control {
// After the report of a status request, for a copy whose bus refuses datagrams: the
// counts by reason (ipc::FormatRefusalCounts). Clients that know no such line stop
// reading after the report.
inline constexpr std::string_view kReplyRefused = "refused";
}  // namespace control

class TSessionControl {
 public:
  // show brings the copy's window forward and returns true; null for a copy without one.
  TSessionControl(TAgentSession& session, std::function<bool()> show);
  // Closes every connection; the session must outlive this.
  ~TSessionControl();
  TSessionControl(const TSessionControl&) = delete;
  TSessionControl& operator=(const TSessionControl&) = delete;

  // Starts answering on path. Main thread.
  TControlServer::OpenStatus Listen(const std::string& path, TControlServer::Access access,
                                    std::string& message);

  // The bus's refusal counts, shown to status requests; none unless set.
  void SetBusRefusals(std::function<platform::RefusalCounts()> refusals);

  // One request of a client, as the control server hands it over.
  void Handle(const std::string& request, const std::shared_ptr<TControlReply>& reply);

 private:
  void Follow(const TAgentPacket& packet);

  TAgentSession& session_;
  std::function<bool()> show_;
  std::function<platform::RefusalCounts()> refusals_;
  int observer_ = -1;
  // Clients that asked for the line and follow what it does until they hang up.
  std::vector<std::shared_ptr<TControlReply>> followers_;
  std::unique_ptr<TControlServer> server_;
};

}  // namespace agent
