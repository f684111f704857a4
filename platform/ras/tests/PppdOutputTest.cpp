// pppd's and chat's lines as pppd 2.4.9 and chat print them (texts from pppd/tty.c,
// auth.c, upap.c, chap-new.c, chap_ms.c, fsm.c, ipcp.c, lcp.c, main.c, sys-linux.c and
// chat/chat.c of ppp 2.4.9; exit statuses from pppd/pppd.h).
#include "platform/ras/PppdOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ras/RasErrors.h"
#include "platform/tests/TestNames.h"

namespace platform::ras {
namespace {

// Only the lines that move the state add to the result, so a line that repeats a state or moves
// nothing adds nothing.
std::vector<RASCONNSTATE> Feed(PppdProgress& progress, const std::vector<std::string>& lines) {
  std::vector<RASCONNSTATE> reached;
  for (const auto& line : lines) {
    if (const auto state = progress.Read(line))
      reached.push_back(*state);
  }
  return reached;
}

// These are the two marker lines the chat script SAYs before dialing.
const std::vector<std::string> kDialed{"NIMBREL-STAGE PortOpened",
                                       "NIMBREL-STAGE ConnectingDevice"};

TEST(PppdProgressTest, FollowsASuccessfulDialToConnected) {
  PppdProgress progress;
  const auto reached =
      Feed(progress, {"NIMBREL-STAGE PortOpened", "NIMBREL-STAGE ConnectingDevice",
                      "chat:  Dec 13 04:44:10 CONNECT 33600", "Serial connection established.",
                      "Using interface ppp0", "Connect: ppp0 <--> /dev/ttyUSB0",
                      "PAP authentication succeeded", "local  IP address 10.0.0.2",
                      "remote IP address 10.0.0.1", "primary   DNS address 10.0.0.53"});
  // Ten lines yield six states in order, so several lines add no state of their own.
  EXPECT_EQ(reached,
            (std::vector<RASCONNSTATE>{RASCS_PortOpened, RASCS_ConnectDevice, RASCS_DeviceConnected,
                                       RASCS_Authenticate, RASCS_Authenticated, RASCS_Connected}));
  EXPECT_TRUE(progress.Connected());
  EXPECT_EQ(progress.InterfaceName(), "ppp0");
}

TEST(PppdProgressTest, NeverStepsBackNorLeavesConnected) {
  PppdProgress progress;
  // A late line can come first: these two lines alone reach Connected.
  Feed(progress, {"Connect: ppp0 <--> eth0", "local  IP address 10.0.0.2"});
  // A PPPoE peer has no chat script: the first line seen may be a late stage.
  EXPECT_TRUE(progress.Connected());
  // After Connected, an earlier marker and repeated lines yield nothing.
  EXPECT_EQ(Feed(progress, {"NIMBREL-STAGE PortOpened", "Connect: ppp0 <--> eth0",
                            "local  IP address 10.0.0.3"}),
            std::vector<RASCONNSTATE>{});
  // A marker named in another line (the modem echoing text back) is no marker.
  PppdProgress other;
  // A marker with extra text or an unknown stage name is not recognized.
  EXPECT_EQ(Feed(other, {"NIMBREL-STAGE PortOpenedX", "NIMBREL-STAGE Connected"}),
            std::vector<RASCONNSTATE>{});
}

struct FailureCase {
  const char* name;
  std::vector<std::string> lines;
  int exitStatus;
  DWORD error;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class PppdFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PppdFailureTest, MapsExitStatusAndLastLinesToTheLineError) {
  const FailureCase& c = GetParam();
  PppdProgress progress;
  Feed(progress, c.lines);
  // DialError combines the exit status with what the fed lines showed; rows with equal statuses
  // map to different errors.
  EXPECT_EQ(progress.DialError(c.exitStatus), c.error);
  // Every error a dial can end in has its text for the user: a line error's, or the
  // system's for the few system codes.
  char text[512];
  // Every mapped code must have text: either a RAS error string or a system message.
  EXPECT_TRUE(RasGetErrorStringA(c.error, text, sizeof text) == ERROR_SUCCESS ||
              !SystemMessageText(c.error).empty())
      << c.error;
}

// Prefixes the two markers, as seen once chat has started dialing.
std::vector<std::string> Dialed(std::vector<std::string> more) {
  std::vector<std::string> lines = kDialed;
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// These lines are what a serial link prints once it comes up; AfterLcp appends a row's lines to
// them.
const std::vector<std::string> kLinkUp{"Serial connection established.", "Using interface ppp0",
                                       "Connect: ppp0 <--> /dev/ttyUSB0"};

std::vector<std::string> AfterLcp(std::vector<std::string> more) {
  std::vector<std::string> lines = kLinkUp;
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PppdFailureTest,
    ::testing::Values(
        FailureCase{"Busy", Dialed({"\rFailed (BUSY)", "Connect script failed"}), 8, 676},
        FailureCase{"NoCarrier", Dialed({"Failed (NO CARRIER)", "Connect script failed"}), 8, 679},
        FailureCase{"NoDialtone", Dialed({"Failed (NO DIALTONE)", "Connect script failed"}), 8,
                    680},
        FailureCase{"NoDialTone", Dialed({"Failed (NO DIAL TONE)", "Connect script failed"}), 8,
                    680},
        FailureCase{"NoAnswer", Dialed({"Failed (NO ANSWER)", "Connect script failed"}), 8, 678},
        FailureCase{"Voice", Dialed({"Failed (VOICE)", "Connect script failed"}), 8, 677},
        FailureCase{"SilentAfterDialing", Dialed({"Failed", "Connect script failed"}), 8, 678},
        FailureCase{
            "SilentModem", {"NIMBREL-STAGE PortOpened", "Failed", "Connect script failed"}, 8, 651},
        FailureCase{"ConnectScriptWithoutChat", {"Connect script failed"}, 8, 651},
        FailureCase{"Locked", {"Device ttyUSB0 is locked by pid 4242"}, 6, 602},
        FailureCase{"Missing", {"Failed to open /dev/ttyUSB0: No such file or directory"}, 7, 633},
        FailureCase{"OpenFailedIsNoChatFailure",
                    Dialed({"Failed to open /dev/ttyUSB0: Device or resource busy"}), 7, 633},
        FailureCase{"Pap", AfterLcp({"PAP authentication failed"}), 19, 691},
        FailureCase{"Chap", AfterLcp({"CHAP authentication failed"}), 19, 691},
        FailureCase{"MsChapCode",
                    AfterLcp({"MS-CHAP authentication failed: E=649 Account has no dial-in"}), 19,
                    649},
        FailureCase{"MsChapUnknownCode",
                    AfterLcp({"MS-CHAP authentication failed: E=123 Whatever"}), 19, 691},
        FailureCase{"MsChapLongCode", AfterLcp({"MS-CHAP authentication failed: E=6910 Whatever"}),
                    19, 691},
        FailureCase{"PapTimeout", AfterLcp({"No response to PAP authenticate-requests"}), 19, 718},
        FailureCase{"LcpTimeout", AfterLcp({"LCP: timeout sending Config-Requests"}), 10, 718},
        FailureCase{"IpcpTimeout", AfterLcp({"IPCP: timeout sending Config-Requests"}), 10, 720},
        FailureCase{"IpRefused", AfterLcp({"Peer refused to agree to our IP address"}), 10, 720},
        FailureCase{"LcpTerminated", AfterLcp({"LCP terminated by peer (bye)"}), 10, 734},
        FailureCase{"NegotiationSilent", AfterLcp({}), 10, 734},
        FailureCase{"Loopback", AfterLcp({"Serial line is looped back."}), 17, 737},
        FailureCase{"ModemHangup", AfterLcp({"Modem hangup", "Connection terminated."}), 16, 628},
        FailureCase{"PeerEnded", AfterLcp({"Connection terminated."}), 0, 629},
        FailureCase{"NoKernelSupport",
                    {"Couldn't open the /dev/ppp device: No such file or directory",
                     "pppd: Please load the ppp_generic kernel module."},
                    4,
                    635},
        FailureCase{
            "NotRoot", {"pppd: must be root to run pppd, since it is not setuid-root"}, 3, 5},
        FailureCase{
            "PrivilegedOption", {"pppd: using the noauth option requires root privilege"}, 2, 5},
        FailureCase{"BadOption", {"pppd: unrecognized option 'frobnicate'"}, 2, 625},
        FailureCase{"PrivilegedOptionByPath",
                    {"/usr/sbin/pppd: using the linkname option requires root privilege"},
                    2,
                    5},
        FailureCase{"StoppedByOthers", AfterLcp({"Terminating on signal 15"}), 5, 631},
        FailureCase{"Killed", AfterLcp({}), pppd_exit::kKilled, 635}),
    platform::testing::CaseName());

TEST(PppdProgressTest, NamesWhatTheMachineLacksAndNothingForALineFailure) {
  PppdProgress noKernel;
  Feed(noKernel, {"pppd: Please load the ppp_generic kernel module."});
  // For an exit without kernel support, the setup text names the module from pppd's line.
  EXPECT_NE(noKernel.SetupProblem(pppd_exit::kNoKernelSupport).find("ppp_generic"),
            std::string::npos);

  PppdProgress privileged;
  Feed(privileged, {"pppd: using the noauth option requires root privilege"});
  // A privileged option refers the user to Peer=, and a not-root exit mentions "dip" with no lines
  // fed at all.
  EXPECT_NE(privileged.SetupProblem(pppd_exit::kOptionError).find("Peer="), std::string::npos);
  EXPECT_NE(PppdProgress().SetupProblem(pppd_exit::kNotRoot).find("dip"), std::string::npos);

  // pppd names itself by the path it was started with.
  PppdProgress badOption;
  // pppd's full path in the line becomes "pppd" in the quoted text, and the version line that
  // follows does not replace the error line.
  Feed(badOption, {"/usr/sbin/pppd: unrecognized option 'frobnicate'", "pppd version 2.4.9"});
  EXPECT_NE(badOption.SetupProblem(pppd_exit::kOptionError).find("(pppd: unrecognized option"),
            std::string::npos);

  PppdProgress busy;
  Feed(busy, Dialed({"Failed (BUSY)"}));
  // A failure on the line itself is no setup problem, so the text is empty.
  EXPECT_EQ(busy.SetupProblem(pppd_exit::kConnectFailed), "");
}

}  // namespace
}  // namespace platform::ras
