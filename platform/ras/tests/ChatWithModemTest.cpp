// The real chat(8), run on the generated script against a simulated Hayes modem, as pppd
// runs it (device on standard input and output, chat's messages on standard error), and
// what the driver makes of what chat says.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/ras/ChatScript.h"
#include "platform/ras/PppdOutput.h"
#include "platform/ras/RasErrors.h"
#include "platform/ras/tests/HayesModem.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

// Passed to posix_spawn so chat runs with this test's environment.
extern char** environ;

namespace platform::ras {
namespace {

constexpr const char* kChat = "/usr/sbin/chat";

struct ChatRun {
  int exitStatus = -1;
  std::string output;
};

// The strings in args outlive the spawn, so argv's pointers into them stay valid. exitStatus stays
// -1 when the spawn fails or chat does not exit normally.
ChatRun RunChat(const std::string& device, const std::string& script, const std::string& number) {
  const std::vector<std::string> args = ChatArguments(kChat, script, number);
  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the device, opened read-write without becoming the controlling terminal, is fd 0
  // and, after the dup2, fd 1 as well; standard error goes to the pipe.
  posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, kChat, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so the read below sees end of file once chat exits; reading
  // everything before waitpid keeps chat from blocking on a full pipe.
  close(out[1]);
  ChatRun run;
  char buffer[512];
  for (ssize_t got; (got = read(out[0], buffer, sizeof(buffer))) > 0;)
    run.output.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  int status = 0;
  if (error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.exitStatus = WEXITSTATUS(status);
  return run;
}

struct ChatCase {
  const char* name;
  std::string number;
  bool deadModem;
  RASCONNSTATE reached;
  // 0: chat succeeds.
  DWORD error;
  // Makes test output show the case by its name.
  friend void PrintTo(const ChatCase& c, std::ostream* os) { *os << c.name; }
};

class ChatWithModemTest : public ::testing::TestWithParam<ChatCase> {
 protected:
  void SetUp() override {
    if (access(kChat, X_OK) != 0)
      GTEST_SKIP() << kChat << " is not installed (package ppp)";
  }
  testing::TemporaryDirectory dir_;
};

TEST_P(ChatWithModemTest, ModemAnswerGivesTheStateAndError) {
  const ChatCase& c = GetParam();
  testing::HayesModem modem(c.deadModem);
  ChatScriptSettings settings;
  // Short timeouts keep the cases that wait on a modem answer from running long.
  settings.initTimeout = std::chrono::seconds(1);
  settings.dialTimeout = std::chrono::seconds(2);
  const std::string script = (dir_.path() / "dial.chat").string();
  std::ofstream(script) << BuildChatScript(settings);

  const ChatRun run = RunChat(modem.path(), script, c.number);

  PppdProgress progress;
  std::istringstream lines(run.output);
  // Feeds chat's standard error to PppdProgress one line at a time.
  for (std::string line; std::getline(lines, line);)
    progress.Read(line);
  EXPECT_EQ(progress.State(), c.reached) << run.output;
  if (c.error == 0) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
  } else {
    EXPECT_NE(run.exitStatus, 0) << run.output;
    // pppd turns every failed connect script into exit status 8.
    EXPECT_EQ(progress.DialError(pppd_exit::kConnectFailed), c.error) << run.output;
  }
  // Dialed() is compared with the number stripped of dashes, so 555-0101 must read 5550101; a dead
  // modem is not checked.
  if (!c.deadModem) {
    std::string digits;
    for (char d : c.number)
      if (d != '-')
        digits += d;
    EXPECT_EQ(modem.Dialed(), digits);
  }
}

// Each modem answer is expected to stop at ConnectDevice with the code whose text the line-service
// table gives, such as 676 for a busy line and 680 for no dial tone; a dead modem stops at
// PortOpened with 651.
INSTANTIATE_TEST_SUITE_P(
    Answers, ChatWithModemTest,
    ::testing::Values(ChatCase{"Connect", "555-0101", false, RASCS_ConnectDevice, 0},
                      ChatCase{"Busy", "555-0102", false, RASCS_ConnectDevice, 676},
                      ChatCase{"NoCarrier", "555-0103", false, RASCS_ConnectDevice, 679},
                      ChatCase{"NoDialtone", "555-0104", false, RASCS_ConnectDevice, 680},
                      ChatCase{"NoAnswer", "555-0105", false, RASCS_ConnectDevice, 678},
                      ChatCase{"NeverAnswersTheDial", "555-0106", false, RASCS_ConnectDevice, 678},
                      ChatCase{"Voice", "555-0107", false, RASCS_ConnectDevice, 677},
                      ChatCase{"DeadModem", "555-0101", true, RASCS_PortOpened, 651}),
    platform::testing::CaseName());

}  // namespace
}  // namespace platform::ras
