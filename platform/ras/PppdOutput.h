// What pppd says while it dials, read line by line: how far the dial has come, and, once
// pppd has exited, which error the line service reports for it.
//
// pppd run with `nodetach` writes its own messages to standard output and its option
// errors to standard error, and hands the connect script's standard error (chat's
// messages, and the stage markers of the generated chat script) to the same place. Its
// exit status alone is too coarse (every failed connect script is 8, whatever the modem
// answered), so the error is its exit status refined by the most telling line seen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ras/Ras.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

// Codes only the pppd driver gives (the others are in RasErrors.h).
inline constexpr DWORD ERROR_PORT_NOT_AVAILABLE = 633;
inline constexpr DWORD ERROR_DISCONNECTION = 628;
inline constexpr DWORD ERROR_REMOTE_DISCONNECTION = 629;
inline constexpr DWORD ERROR_USER_DISCONNECTION = 631;
inline constexpr DWORD ERROR_FROM_DEVICE = 651;
inline constexpr DWORD ERROR_VOICE_ANSWER = 677;
inline constexpr DWORD ERROR_NO_CARRIER = 679;
inline constexpr DWORD ERROR_NO_DIALTONE = 680;
inline constexpr DWORD ERROR_PPP_TIMEOUT = 718;
inline constexpr DWORD ERROR_PPP_NO_PROTOCOLS_CONFIGURED = 720;
inline constexpr DWORD ERROR_PPP_LCP_TERMINATED = 734;
inline constexpr DWORD ERROR_PPP_LOOPBACK_DETECTED = 737;

// The chat script's markers: chat says them (SAY) as it reaches each stage.
inline constexpr std::string_view kStageMarker = "NIMBREL-STAGE ";

// pppd's exit statuses (pppd.h of pppd 2.4.9) that the driver tells apart.
namespace pppd_exit {
inline constexpr int kOk = 0;
inline constexpr int kFatalError = 1;
inline constexpr int kOptionError = 2;
inline constexpr int kNotRoot = 3;
inline constexpr int kNoKernelSupport = 4;
inline constexpr int kUserRequest = 5;
inline constexpr int kLockFailed = 6;
inline constexpr int kOpenFailed = 7;
inline constexpr int kConnectFailed = 8;
inline constexpr int kPtyCommandFailed = 9;
inline constexpr int kNegotiationFailed = 10;
inline constexpr int kPeerAuthFailed = 11;
inline constexpr int kPeerDead = 15;
inline constexpr int kHangup = 16;
inline constexpr int kLoopback = 17;
inline constexpr int kInitFailed = 18;
inline constexpr int kAuthToPeerFailed = 19;
inline constexpr int kCallingNumberRefused = 21;
// Not pppd's: the driver's mark for a pppd ended by a signal.
inline constexpr int kKilled = -1;
}  // namespace pppd_exit

class PppdProgress {
 public:
  // Takes one line of pppd's output; the state it shows the dial has reached, when that
  // is further than before. RASCS_Connected once the link carries IP.
  std::optional<RASCONNSTATE> Read(std::string_view line);

  RASCONNSTATE State() const { return state_; }
  bool Connected() const { return state_ == RASCS_Connected; }
  // The PPP interface pppd named ("ppp0"), empty until it has.
  const std::string& InterfaceName() const { return interface_; }

  // The error for a pppd that exited with status (pppd_exit::kKilled for a signal)
  // before the link was connected, from the lines read so far.
  DWORD DialError(int status) const;

  // The line that told the error DialError gives, for an error whose code says little
  // on its own; empty when none did.
  const std::string& TellingLine() const { return tellingLine_; }

  // One line saying what this machine lacks, and how to fix it, when the failure is the
  // machine's setup rather than the line's; empty otherwise.
  std::string SetupProblem(int status) const;

 private:
  RASCONNSTATE state_ = RASCS_OpenPort;
  bool dialing_ = false;
  // What the most telling line so far points to, 0 when none did.
  DWORD lineError_ = 0;
  std::string tellingLine_;
  bool privilegeRefused_ = false;
  std::string interface_;
  std::string lastProblemLine_;
};

}  // namespace platform::ras
