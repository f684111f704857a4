// `nimbrelctl line` on a pppd entry, end to end: the built nimbrelctl dials through the
// stand-in pppd, which runs the real chat against a simulated Hayes modem.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ras/tests/HayesModem.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

extern char** environ;

namespace platform::ras {
namespace {

constexpr const char* kChat = "/usr/sbin/chat";

// A running nimbrelctl with its standard output and error on pipes.
class Nimbrelctl {
 public:
  explicit Nimbrelctl(std::vector<std::string> args) {
    args.insert(args.begin(), NIMBRELCTL);
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (posix_spawn(&pid_, NIMBRELCTL, &actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot run nimbrelctl");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Nimbrelctl() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  Nimbrelctl(const Nimbrelctl&) = delete;
  Nimbrelctl& operator=(const Nimbrelctl&) = delete;

  // Reads standard output until it holds text; false when nimbrelctl ends first.
  bool WaitForOutput(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (out.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !ReadSome(out_, out))
        return false;
    }
    return true;
  }

  // Waits for the end; the exit status, or -1 when it did not end in time or was killed.
  int Finish() {
    while (ReadSome(out_, out)) {
    }
    while (ReadSome(err_, err)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string out, err;

 private:
  static bool ReadSome(int fd, std::string& into) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(testing::kPatience.count() * 1000)) <= 0)
      return false;
    char buffer[1024];
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0)
      return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = 0;
  int out_ = -1;
  int err_ = -1;
};

class NimbrelctlPppdTest : public testing::LineFixture {
 protected:
  void SetUp() override {
    if (access(kChat, X_OK) != 0)
      GTEST_SKIP() << kChat << " is not installed (package ppp)";
    if (access(NIMBRELCTL, X_OK) != 0)
      GTEST_SKIP() << NIMBRELCTL << " is not built (target nimbrelctl)";
    LineFixture::SetUp();
    setenv("NIMBREL_BUS", "loopback", 1);
    setenv("STANDIN_PPPD_PASSWORD", "right", 1);
    unsetenv("STANDIN_PPPD_FAIL");
    unsetenv("STANDIN_PPPD_DROP");
  }

  void WriteEntry(const std::string& number, const std::string& extra = "") {
    WritePhoneBook("[Home]\n" + extra + "Driver=pppd\nDevice=" + modem_.path() +
                   "\nPhoneNumber=" + number + "\nPppd=" RAS_STANDIN_PPPD "\nDialTimeout=2\n");
  }

  std::vector<std::string> Line(std::vector<std::string> words) {
    words.insert(words.begin(), "line");
    words.insert(words.end(), {"--phonebook", phoneBook_});
    return words;
  }

  testing::HayesModem modem_;
};

TEST_F(NimbrelctlPppdTest, DialPrintsTheStatesInOrderAndHangupEndsTheLine) {
  WriteEntry("555-0101");
  Nimbrelctl dial(Line({"dial", "Home"}));
  EXPECT_EQ(dial.Finish(), 0) << dial.err;
  EXPECT_EQ(dial.out,
            "Port is about to be opened\n"
            "Port has been opened\n"
            "A device is about to be connected\n"
            "A device has connected successfully\n"
            "All devices in the device chain have successfully connected\n"
            "The authentication process is starting\n"
            "The client has successfully completed authentication\n"
            "Connected\n");
  // The dialing process is gone; pppd keeps the line up.
  EXPECT_FALSE(DialProcesses().empty());
  Nimbrelctl list(Line({"list"}));
  EXPECT_EQ(list.Finish(), 0);
  EXPECT_NE(list.out.find("Home\tconnected"), std::string::npos) << list.out;
  Nimbrelctl hangup(Line({"hangup", "Home"}));
  EXPECT_EQ(hangup.Finish(), 0) << hangup.err;
  EXPECT_TRUE(WaitUntilDialProcessesGone());
}

struct CtlFailure {
  const char* name;
  std::string number;
  std::string user;
  std::string line;
  std::string failure = "";  // STANDIN_PPPD_FAIL
  std::string extra = "";    // keys of the entry that override the others
  friend void PrintTo(const CtlFailure& c, std::ostream* os) { *os << c.name; }
};

class NimbrelctlPppdFailureTest : public NimbrelctlPppdTest,
                                  public ::testing::WithParamInterface<CtlFailure> {};

TEST_P(NimbrelctlPppdFailureTest, DialExitsWithTheLinesErrorCode) {
  const CtlFailure& c = GetParam();
  if (!c.failure.empty())
    setenv("STANDIN_PPPD_FAIL", c.failure.c_str(), 1);
  WriteEntry(c.number, c.extra);
  std::vector<std::string> words{"dial", "Home"};
  if (!c.user.empty())
    words.insert(words.end(), {c.user, "--password-file", (dir_ / "password").string()});
  std::ofstream(dir_ / "password") << "wrong\n";
  Nimbrelctl dial(Line(words));
  EXPECT_EQ(dial.Finish(), 1);
  EXPECT_EQ(dial.err.rfind(c.line, 0), 0u) << dial.err;
  // The failed line is freed: pppd and chat are gone.
  EXPECT_TRUE(WaitUntilDialProcessesGone());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NimbrelctlPppdFailureTest,
    ::testing::Values(
        CtlFailure{"Busy", "555-0102", "", "error 676: The line is busy."},
        CtlFailure{"NoCarrier", "555-0103", "", "error 679: "},
        CtlFailure{"NoDialtone", "555-0104", "", "error 680: "},
        CtlFailure{"NoAnswer", "555-0105", "", "error 678: "},
        CtlFailure{"AuthenticationFailed", "555-0101", "alice", "error 691: "},
        // An MS-CHAP code is the account's error, in its own text; a machine without what
        // pppd needs is told in words.
        CtlFailure{"MsChapCode", "555-0101", "alice",
                   "error 649: The account does not have permission to dial in.", "mschap=649"},
        CtlFailure{"NoKernelSupport", "555-0101", "",
                   "error 635: this kernel has no PPP support: load the ppp_generic module",
                   "no-kernel"},
        CtlFailure{"PppdMissing", "555-0101", "",
                   "error 609: /nonexistent/pppd is not installed: install the package ppp", "",
                   "Pppd=/nonexistent/pppd\n"}),
    platform::testing::CaseName());

TEST_F(NimbrelctlPppdTest, HangupDuringADialEndsPppdAndChatWithNoError) {
  WriteEntry("555-0106", "DialTimeout=60\n");
  Nimbrelctl dial(Line({"dial", "Home"}));
  // chat waits for an answer to the dial that never comes.
  ASSERT_TRUE(dial.WaitForOutput("A device is about to be connected\n")) << dial.out;
  Nimbrelctl hangup(Line({"hangup", "Home"}));
  EXPECT_EQ(hangup.Finish(), 0) << hangup.err;
  EXPECT_EQ(hangup.err, "");
  // The dial ends too, at once and as asked: the line is not up, and that is no error.
  EXPECT_EQ(dial.Finish(), 3) << dial.err;
  EXPECT_EQ(dial.err, "");
  EXPECT_TRUE(dial.out.ends_with("Disconnected\n")) << dial.out;
  EXPECT_TRUE(WaitUntilDialProcessesGone());
  Nimbrelctl list(Line({"list"}));
  EXPECT_EQ(list.Finish(), 0);
  EXPECT_EQ(list.out.find("connected"), std::string::npos) << list.out;
}

}  // namespace
}  // namespace platform::ras
