// An idle copy stays asleep: the real program, line down and nobody talking, must not
// wake up on its own. A copy that polls (a listener looking at its end request, a timer
// that ticks while nothing is shown changing) costs a laptop its idle states and shows as
// thousands of context switches. Each copy runs in a network namespace the test makes
// and removes itself, so its mailbox cannot meet another copy's on this machine; it
// keeps its settings, runtime folder and home of its own. Needs root; skips otherwise.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/SpawnedProcess.h"
#include "cipher/PasswordCipher.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"
#include "platform/tests/NetworkNamespaces.h"
#include "platform/tests/TestNames.h"

namespace app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::testing::ReadFileText;

using testing::SpawnWithOutput;

// Voluntary and involuntary context switches of every thread the process has now; nullopt
// once the process is gone.
std::optional<long long> ContextSwitches(pid_t pid) {
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  long long total = 0;
  bool any = false;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::istringstream status(ReadFileText(task.path() / "status"));
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        total += std::stoll(line.substr(line.find(':') + 1));
        any = true;
      }
    }
  }
  if (error || !any)
    return std::nullopt;
  return total;
}

// Each thread's name and its switch count, for the failure message.
std::string ThreadReport(pid_t pid) {
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  std::ostringstream report;
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::istringstream status(ReadFileText(task.path() / "status"));
    report << task.path().filename().string();
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("Name:") || line.find("ctxt_switches:") != std::string::npos)
        report << "  " << line;
    report << "\n";
  }
  return report.str();
}

std::string ServerSettings() {
  return "[Configuration]\nAsServer=1\nEntry=0\nUserName=\nPassword=" +
         cipher::CipherPassword("", false) + "\nStartDay=1\n";
}

struct IdleCase {
  const char* name;
  std::string settings;
  std::vector<std::string> arguments;
  // What the copy writes once it has started and listens.
  std::string ready;

  friend void PrintTo(const IdleCase& idle, std::ostream* out) { *out << idle.name; }
};

class IdleCopy : public ::testing::TestWithParam<IdleCase> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "the idle test needs root to give the copy a network namespace";
    namespaces_.RemoveLeftovers();
    if (!namespaces_.Add("host"))
      GTEST_SKIP() << "could not make a network namespace";
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    namespaces_.RemoveAll();
  }

  // The program copied into a folder of its own, so the settings and phone book beside it
  // are the test's; `ip netns exec` replaces itself with it, so the id is the program's.
  void Start(const IdleCase& idle) {
    const fs::path folder = dir_.path() / "copy";
    const fs::path runtime = dir_.path() / "run";
    fs::create_directories(folder);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::copy_file(NIMBREL_PATH, folder / "nimbrel");
    std::ofstream(folder / "nimbrel.ini") << idle.settings;
    // As the program makes it: the password in it is for its owner only.
    fs::permissions(folder / "nimbrel.ini", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(folder / "rasphone.pbk")
        << "[Simulated Line]\nDriver=simulated-modem\nPhoneNumber=555-0100\n";
    std::vector<std::string> command{"ip", "netns", "exec", namespaces_.Name("host"),
                                     (folder / "nimbrel").string()};
    command.insert(command.end(), idle.arguments.begin(), idle.arguments.end());
    output_ = folder / "nimbrel.out";
    pid_ =
        SpawnWithOutput(command,
                        {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "NIMBREL_BUS=loopback",
                         "QT_QPA_PLATFORM=offscreen", "QT_LOGGING_RULES=nimbrel.notify.info=true",
                         "HOME=" + dir_.path().string(), "XDG_RUNTIME_DIR=" + runtime.string()},
                        output_);
    ASSERT_GT(pid_, 0);
  }

  bool WaitUntilReady(const std::string& ready) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (ReadFileText(output_).find(ready) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  platform::testing::NetworkNamespaces namespaces_{"nidle"};
  platform::ras::testing::TemporaryDirectory dir_;
  fs::path output_;
  pid_t pid_ = -1;
};

TEST_P(IdleCopy, SleepsWhileNothingHappens) {
  const IdleCase& idle = GetParam();
  Start(idle);
  ASSERT_TRUE(WaitUntilReady(idle.ready)) << ReadFileText(output_);
  // The tail of the start-up (the first paint, the copy's own question on the bus and its
  // echo) is work, not idling.
  std::this_thread::sleep_for(1s);

  const std::optional<long long> before = ContextSwitches(pid_);
  ASSERT_TRUE(before) << ReadFileText(output_);
  std::this_thread::sleep_for(10s);
  const std::optional<long long> after = ContextSwitches(pid_);
  ASSERT_TRUE(after) << "the copy ended:\n" << ReadFileText(output_);
  RecordProperty("context_switches", std::to_string(*after - *before));
  EXPECT_LE(*after - *before, 10) << "context switches in 10 s of idling; by thread now:\n"
                                  << ThreadReport(pid_);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, IdleCopy,
    ::testing::Values(
        IdleCase{"WindowServer", ServerSettings(), {}, "ready\t"},
        IdleCase{"WindowClient", "[Configuration]\nAsServer=0\nEntry=-1\n", {}, "ready\t"},
        IdleCase{
            "HeadlessServer", ServerSettings(), {"--headless"}, "nimbrel: ready as server on"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace app
