// The line driver for modems and any other pppd peer (PPPoE included): runs pppd with
// `nodetach`, follows the dial through pppd's messages (PppdOutput.h) and the chat script
// it generates (ChatScript.h), and ends the link with SIGTERM. Keys: PppdCommand.h.
//
// pppd writes its messages into a file of the user's runtime directory that is unlinked
// as soon as pppd has it open: a pipe would break, and take pppd down with it, when the
// dialing process (nimbrelctl line dial) exits with the line up. The link text holds
// pppd's process id, its start time and its interface, which is all a later process
// needs to watch the link and end it.
#pragma once

#include <chrono>
#include <string>

#include "platform/ras/DialFailureText.h"
#include "platform/ras/LineDriver.h"
#include "platform/ras/PppdProcess.h"

namespace platform::ras {

inline constexpr const char* kPppdDriver = "pppd";

struct PppdLink {
  PppdProcessId process;
  std::string interfaceName;

  std::string Format() const;
  static bool Parse(const std::string& text, PppdLink& link);
};

// A dial that fails for want of something on this machine (pppd, kernel support,
// permission, a free device) keeps the sentence that names the fix as its failure text,
// and so does one whose code has no text of its own (a PPP negotiation failure keeps
// pppd's line); line failures such as busy keep their code's text.
class PppdDriver : public LineDriver, public DescribesDialFailures {
 public:
  // How long pppd may take to end after SIGTERM (it says goodbye to the peer first)
  // before it is killed.
  static constexpr std::chrono::milliseconds kHangUpGrace{5000};

  std::string DeviceType() const override { return "modem"; }
  DWORD Validate(const PhoneBookEntry& entry) const override;
  DialResult Dial(const DialRequest& request, DialControl& control) override;
  bool WaitWhileUp(const std::string& link, DialControl& control) override;
  bool IsUp(const std::string& link) const override;
  bool HangUp(const std::string& link) override;
};

}  // namespace platform::ras
