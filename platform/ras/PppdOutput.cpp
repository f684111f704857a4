#include "platform/ras/PppdOutput.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

bool Contains(std::string_view line, std::string_view part) {
  return line.find(part) != std::string_view::npos;
}

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

struct Marker {
  std::string_view name;
  RASCONNSTATE state;
};

constexpr std::array<Marker, 2> kMarkers{
    {{"PortOpened", RASCS_PortOpened}, {"ConnectingDevice", RASCS_ConnectDevice}}};

// chat's "Failed (ABORT string)", for the ABORT strings of the generated script.
struct ChatAbort {
  std::string_view text;
  DWORD error;
};

constexpr std::array<ChatAbort, 6> kChatAborts{{{"Failed (BUSY)", ERROR_LINE_BUSY},
                                                {"Failed (NO CARRIER)", ERROR_NO_CARRIER},
                                                {"Failed (NO DIALTONE)", ERROR_NO_DIALTONE},
                                                {"Failed (NO DIAL TONE)", ERROR_NO_DIALTONE},
                                                {"Failed (NO ANSWER)", ERROR_NO_ANSWER},
                                                {"Failed (VOICE)", ERROR_VOICE_ANSWER}}};

// The codes an MS-CHAP server's "E=" may give that mean what they say; anything else a
// peer sends is read as a plain authentication failure.
constexpr std::array<DWORD, 6> kMsChapCodes{646, 647, 648, 649, 691, 709};

DWORD MsChapError(std::string_view line) {
  const auto at = line.find("E=");
  if (at == std::string_view::npos)
    return ERROR_AUTHENTICATION_FAILURE;
  DWORD code = 0;
  const char* first = line.data() + at + 2;
  const auto [end, error] = std::from_chars(first, line.data() + line.size(), code);
  if (error != std::errc() || end - first != 3 ||
      std::find(kMsChapCodes.begin(), kMsChapCodes.end(), code) == kMsChapCodes.end()) {
    return ERROR_AUTHENTICATION_FAILURE;
  }
  return code;
}

// pppd prefixes its option errors with the name it was started by ("/usr/sbin/pppd: "):
// the rest of the line, or empty for a line without that prefix.
std::string_view Complaint(std::string_view line) {
  const auto at = line.find("pppd: ");
  if (at == std::string_view::npos || line.substr(0, at).find(' ') != std::string_view::npos)
    return {};
  return line.substr(at + 6);
}

}  // namespace

std::optional<RASCONNSTATE> PppdProgress::Read(std::string_view line) {
  // chat starts its messages with a carriage return (it may share a terminal with the
  // modem's echo).
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  while (!line.empty() && line.front() == '\r')
    line.remove_prefix(1);
  std::optional<RASCONNSTATE> reached;
  const DWORD errorBefore = lineError_;
  auto reach = [&](RASCONNSTATE state) {
    // States only move on: a late or repeated marker never takes the dial back.
    if (state_ == RASCS_Connected || (state != RASCS_Connected && state <= state_))
      return;
    state_ = state;
    reached = state;
  };

  if (const auto at = line.find(kStageMarker); at != std::string_view::npos) {
    const std::string_view name = line.substr(at + kStageMarker.size());
    for (const auto& marker : kMarkers) {
      if (name == marker.name) {
        if (marker.state == RASCS_ConnectDevice)
          dialing_ = true;
        reach(marker.state);
      }
    }
    return reached;
  }
  if (line == "Failed" || StartsWith(line, "Failed (")) {
    lineError_ = dialing_ ? ERROR_NO_ANSWER : ERROR_FROM_DEVICE;
    for (const auto& abort : kChatAborts) {
      if (line == abort.text)
        lineError_ = abort.error;
    }
    tellingLine_ = "chat: " + std::string(line);
    return reached;
  }
  if (line == "Serial connection established.") {
    reach(RASCS_DeviceConnected);
  } else if (StartsWith(line, "Using interface ")) {
    interface_ = std::string(line.substr(16, 15));
  } else if (StartsWith(line, "Connect: ")) {
    reach(RASCS_Authenticate);
  } else if (Contains(line, "authentication succeeded")) {
    reach(RASCS_Authenticated);
  } else if (StartsWith(line, "local  IP address")) {
    reach(RASCS_Connected);
  } else if (Contains(line, "MS-CHAP authentication failed")) {
    lineError_ = MsChapError(line);
  } else if (Contains(line, "authentication failed")) {
    lineError_ = ERROR_AUTHENTICATION_FAILURE;
  } else if (line == "No response to PAP authenticate-requests" ||
             line == "CHAP authentication timed out" ||
             line == "LCP: timeout sending Config-Requests") {
    lineError_ = ERROR_PPP_TIMEOUT;
  } else if (line == "IPCP: timeout sending Config-Requests" ||
             line == "Peer refused to agree to our IP address" ||
             line == "Could not determine local IP address") {
    lineError_ = ERROR_PPP_NO_PROTOCOLS_CONFIGURED;
  } else if (StartsWith(line, "LCP terminated by peer")) {
    lineError_ = ERROR_PPP_LCP_TERMINATED;
  } else if (StartsWith(line, "Device ") && Contains(line, " is locked by pid ")) {
    lineError_ = ERROR_PORT_ALREADY_OPEN;
    lastProblemLine_ = std::string(line);
  } else if (StartsWith(line, "Failed to open ")) {
    lineError_ = ERROR_PORT_NOT_AVAILABLE;
    lastProblemLine_ = std::string(line);
  } else if (Contains(line, "requires root privilege") || Contains(line, "must be root")) {
    privilegeRefused_ = true;
    lastProblemLine_ = std::string(Complaint(line).empty() ? line : Complaint(line));
  } else if (StartsWith(line, "Couldn't open the /dev/ppp")) {
    lastProblemLine_ = std::string(line);
  } else if (!Complaint(line).empty() && lastProblemLine_.empty()) {
    // The first of pppd's complaints is the one that stopped it; the lines after it
    // are its explanation.
    lastProblemLine_ = std::string(Complaint(line));
  }
  if (lineError_ != errorBefore)
    tellingLine_ = std::string(line);
  return reached;
}

DWORD PppdProgress::DialError(int status) const {
  namespace exit = pppd_exit;
  switch (status) {
    case exit::kConnectFailed:
      // A hang-up we asked for never gets here: the driver knows it stopped pppd.
      return lineError_ ? lineError_ : ERROR_FROM_DEVICE;
    case exit::kAuthToPeerFailed:
    case exit::kPeerAuthFailed:
    case exit::kCallingNumberRefused:
      return lineError_ ? lineError_ : ERROR_AUTHENTICATION_FAILURE;
    case exit::kNegotiationFailed:
      return lineError_ ? lineError_ : ERROR_PPP_LCP_TERMINATED;
    case exit::kLockFailed:
      return ERROR_PORT_ALREADY_OPEN;
    case exit::kOpenFailed:
    case exit::kPtyCommandFailed:
      return ERROR_PORT_NOT_AVAILABLE;
    case exit::kInitFailed:
      return ERROR_FROM_DEVICE;
    case exit::kHangup:
      return ERROR_DISCONNECTION;
    case exit::kPeerDead:
      return ERROR_PPP_TIMEOUT;
    case exit::kLoopback:
      return ERROR_PPP_LOOPBACK_DETECTED;
    case exit::kOk:
      // pppd ends with 0 when the peer ended the link.
      return ERROR_REMOTE_DISCONNECTION;
    case exit::kUserRequest:
      // Stopped by someone else (poff, an administrator's kill).
      return ERROR_USER_DISCONNECTION;
    case exit::kNotRoot:
      return ERROR_ACCESS_DENIED;
    case exit::kOptionError:
      // A privileged option refused is a matter of permission; any other bad option
      // came from the entry's Options.
      return privilegeRefused_ ? ERROR_ACCESS_DENIED : ERROR_CORRUPT_PHONEBOOK;
    default:
      return lineError_ ? lineError_ : ERROR_UNKNOWN;
  }
}

std::string PppdProgress::SetupProblem(int status) const {
  namespace exit = pppd_exit;
  const std::string said = lastProblemLine_.empty() ? "" : " (pppd: " + lastProblemLine_ + ")";
  switch (status) {
    case exit::kNoKernelSupport:
      return "this kernel has no PPP support: load the ppp_generic module (modprobe "
             "ppp_generic) and make sure /dev/ppp exists" +
             said;
    case exit::kNotRoot:
      return "not permitted to run pppd: dial as root or as a member of the group dip" + said;
    case exit::kOptionError:
      return privilegeRefused_
                 ? "pppd refused a privileged option: dial as root, or put the options in "
                   "/etc/ppp/peers/NAME and use Peer=NAME" +
                       said
                 : "pppd refused the entry's options" + said;
    case exit::kLockFailed:
    case exit::kOpenFailed:
      return "the modem's device is busy or cannot be opened" + said;
    default:
      return "";
  }
}

}  // namespace platform::ras
