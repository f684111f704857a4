/*
 * Drives the send and listen commands in-process with argument lists and string streams, checking
 * their exit status and printed text. Bad arguments give status 2, with a usage line on the error
 * stream and nothing on the output stream. A listen gives 1 when it gets fewer packets than asked
 * before its timeout, or when another holder has its mailbox open. A successful round trip gives
 * 0.
 */
#include "ipc/BusCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "ipc/tests/BusTestSupport.h"
#include "platform/SystemIdentity.h"
#include "platform/tests/TestNames.h"

namespace ipc {
namespace {

struct UsageCase {
  const char* name;
  bool listen;
  std::vector<std::string> args;
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class BusCommandUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BusCommandUsage, IsRefusedWithExitStatusTwo) {
  std::ostringstream out, err;
  const UsageCase& c = GetParam();
  const int status =
      c.listen ? RunListenCommand(c.args, out, err) : RunSendCommand(c.args, out, err);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err.str().find("usage: nimbrelctl"), std::string::npos);
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusCommandUsage,
    ::testing::Values(UsageCase{"SendWithoutCode", false, {}},
                      UsageCase{"SendCodeNotANumber", false, {"connect"}},
                      UsageCase{"SendCodeOutOfRange", false, {"4294967296"}},
                      UsageCase{"SendTwoTexts", false, {"4132", "a", "b"}},
                      UsageCase{"SendToWithoutName", false, {"4132", "--to"}},
                      UsageCase{"SendUnknownOption", false, {"4132", "--count", "1"}},
                      UsageCase{"ListenCountZero", true, {"--count", "0"}},
                      UsageCase{"ListenTimeoutNotANumber", true, {"--timeout", "soon"}},
                      UsageCase{"ListenStrayArgument", true, {"4132"}},
                      UsageCase{"ListenEmptyMailBox", true, {"--mailbox", ""}}),
    platform::testing::CaseName());

TEST(BusCommands, ListenPrintsWhatSendSendsOneCleanLineEach) {
  const std::string mailbox = testing::FreeMailBox("C");
  std::atomic<bool> listening{true};
  // The listener's start is not visible from here: send until it has heard one.
  std::thread sender([&] {
    std::ostringstream out, err;
    while (listening) {
      RunSendCommand({"4138", "line\ttext\n\x1b[2J", "--mailbox", mailbox}, out, err);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::ostringstream out, err;
  const int status =
      RunListenCommand({"--count", "2", "--timeout", "20", "--mailbox", mailbox}, out, err);
  // The listener has already stopped after its second packet, and only then may the sender loop
  // end, so packets sent afterwards are never printed.
  listening = false;
  sender.join();
  EXPECT_EQ(status, 0) << err.str();
  std::istringstream lines(out.str());
  std::string line;
  int count = 0;
  // Fields are tab-separated: code, sending computer, receiver "*", user, program name, process id
  // and text. Within the text, the tab, the line feed and the escape byte each print as one space,
  // so every packet stays on a single line.
  const std::string expected = "4138\t" + platform::ComputerName() + "\t*\t" +
                               platform::UserName() + "\tipc_tests\t" + std::to_string(::getpid()) +
                               "\tline text  [2J";
  while (std::getline(lines, line)) {
    EXPECT_EQ(line, expected);
    ++count;
  }
  // Exactly two lines, however many the sender wrote: --count 2 ends the listener after two
  // packets.
  EXPECT_EQ(count, 2);
}

TEST(BusCommands, ListenEndsWithStatusOneWhenTheTimeoutLeavesFewerThanAsked) {
  std::ostringstream out, err;
  EXPECT_EQ(
      RunListenCommand({"--count", "1", "--timeout", "0.1", "--mailbox", testing::FreeMailBox("E")},
                       out, err),
      1);
  EXPECT_EQ(out.str(), "");
}

TEST(BusCommands, ListenRefusesAMailBoxHeldByAnotherCopy) {
  const std::string mailbox = testing::FreeMailBox("H");
  // holder keeps the mailbox open until the test ends, so the listen command finds it taken and
  // fails even with a zero timeout.
  auto holder = platform::CreateUdpMailSlots(platform::BusScope::Loopback)->Create(mailbox);
  ASSERT_TRUE(holder);
  std::ostringstream out, err;
  EXPECT_EQ(RunListenCommand({"--timeout", "0", "--mailbox", mailbox}, out, err), 1);
  EXPECT_NE(err.str().find("held by another copy"), std::string::npos);
}

}  // namespace
}  // namespace ipc
