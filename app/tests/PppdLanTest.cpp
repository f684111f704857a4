// The agent on a real line's driver: a headless server dials a pppd entry (the line
// tests' stand-in for pppd, the real chat, a simulated Hayes modem on a pseudo-terminal)
// for a client on another host, and the client must see what it sees on the simulated
// line: the same states, the same caller, the same error texts; the server's month log
// gets the session. Hosts are network namespaces on one bridge (see LanFixture.h):
// server 10.78.0.1, pc1 .2 (the client), ctl .4 (nimbrelctl alone, over the bus).
// Needs root, chat and python3; skips otherwise.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "agent/UsageLog.h"
#include "app/tests/LanFixture.h"
#include "cipher/PasswordCipher.h"
#include "platform/ras/RasErrors.h"
#include "platform/ras/tests/HayesModem.h"
#include "platform/tests/TestNames.h"

namespace app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::testing::ReadFileText;
using testing::WaitForExit;

constexpr const char* kChat = "/usr/sbin/chat";
// The stand-in's interpreter, as its first line names it.
constexpr const char* kPython = "/usr/bin/python3";
// The dial-up account's password, as the peer (the stand-in's PAP) and the simulated
// account entry accept it; the server dials as alice with its own settings' password.
constexpr const char* kPassword = "right";

// The server's phone book, by position (the settings pick an entry by its position). A
// simulated entry has its pppd twin with the same outcome; the modem answers by the
// dialed number's last digit (HayesModem.h: 1 connects, 2 is busy, 3 no carrier, 4 no
// dial tone, 5 no answer).
enum Entry {
  kSimulatedLine,
  kModemLine,
  kSimulatedBusy,
  kModemBusy,
  kSimulatedNoAnswer,
  kModemNoAnswer,
  kModemNoCarrier,
  kModemNoDialtone,
  kSimulatedDrop,
  kSimulatedAccount,
  kNone
};

class PppdLan : public testing::AgentLan {
 protected:
  void SetUp() override {
    if (::access(kChat, X_OK) != 0)
      GTEST_SKIP() << kChat << " is not installed (package ppp)";
    if (::access(kPython, X_OK) != 0)
      GTEST_SKIP() << kPython << " is not installed; the stand-in for pppd needs it";
    AgentLan::SetUp();
    extraEnvironment_.push_back(std::string("STANDIN_PPPD_PASSWORD=") + kPassword);
  }

  void TearDown() override {
    AgentLan::TearDown();
    // A server ended while the line is up leaves pppd running (the next server takes the
    // line up again); here nothing may outlive the test.
    EndProcessesNaming(dir_.path());
  }

  std::string PhoneBook() const {
    const auto simulated = [](const std::string& name, const std::string& outcome) {
      return "[" + name + "]\nDriver=simulated-modem\nPhoneNumber=555-0101\nDelay=20\n" +
             "Outcome=" + outcome + "\n";
    };
    const auto modem = [this](const std::string& name, const std::string& number) {
      return "[" + name + "]\nDriver=pppd\nDevice=" + modem_.path() +
             "\nPppd=" RAS_STANDIN_PPPD "\nChat=" + kChat +
             "\nDialTimeout=10\nPhoneNumber=" + number + "\n";
    };
    return simulated("Simulated Line", "connect") + modem("Modem Line", "555-0101") +
           simulated("Simulated Busy", "busy") + modem("Modem Busy", "555-0102") +
           simulated("Simulated No Answer", "no-answer") + modem("Modem No Answer", "555-0105") +
           modem("Modem No Carrier", "555-0103") + modem("Modem No Dialtone", "555-0104") +
           simulated("Simulated Drop", "connect") + "DropAfter=1\n" +
           simulated("Simulated Account", "connect") + "UserName=alice\nPassword=" + kPassword +
           "\n";
  }

  // Ends a running server first, keeping its output beside the new one's. The server
  // dials as alice with password (enciphered in its settings, as the program keeps it).
  void StartServerOn(Entry entry, const std::string& password = kPassword) {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      // Cleanly, whatever the line did (under a sanitizer: without a finding).
      EXPECT_EQ(WaitForExit(server_), 0) << ServerOutput();
      std::erase(running_, server_);
      fs::rename(dir_.path() / "server" / "nimbrel.out",
                 dir_.path() / "server" / ("nimbrel-" + std::to_string(++serverRuns_) + ".out"));
    }
    server_ =
        StartNimbrel("server",
                     "[Configuration]\nAsServer=1\nEntry=" + std::to_string(entry) +
                         "\nUserName=alice\nPassword=" + cipher::CipherPassword(password, false) +
                         "\nStartDay=1\n",
                     {"--headless"}, PhoneBook());
    ASSERT_TRUE(WaitForLog("server", "ready as server on server")) << ServerOutput();
  }

  void StartClient() {
    StartNimbrel("pc1", "[Configuration]\nAsServer=0\nEntry=-1\n", {"--headless"});
    ASSERT_TRUE(WaitForLog("pc1", "ready as client on pc1"))
        << ReadFileText(dir_.path() / "pc1" / "nimbrel.out");
  }

  // Waits until the client's copy answers `nimbrelctl status` with the line down.
  bool WaitUntilDownOnClient() {
    const auto end = std::chrono::steady_clock::now() + platform::ras::testing::kPatience;
    while (NimbrelctlOn("pc1", {"status"}).first != 3) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  std::string ServerOutput() const { return ReadFileText(dir_.path() / "server" / "nimbrel.out"); }

  // The callers of the server's month log, once it holds `count` sessions (nimbrelctl may
  // hear "disconnected" before the server has appended the line).
  std::vector<std::string> LoggedCallers(std::size_t count) {
    std::vector<std::string> callers;
    for (int attempt = 0; attempt < 100; ++attempt) {
      callers.clear();
      for (const auto& file : fs::directory_iterator(dir_.path() / "server")) {
        if (file.path().extension() != ".log")
          continue;
        std::vector<agent::TSessionRow> rows;
        agent::ReadLogFile(file.path().string(), rows);
        for (const agent::TSessionRow& row : rows)
          callers.push_back(row.Caller);
      }
      if (callers.size() >= count)
        break;
      std::this_thread::sleep_for(50ms);
    }
    return callers;
  }

  // The processes whose command line names path (pppd and chat name the server's runtime
  // folder, which holds the chat script).
  static std::vector<pid_t> ProcessesNaming(const fs::path& path) {
    std::vector<pid_t> found;
    for (const auto& process : platform::ras::testing::ProcessesMentioning(path.string()))
      found.push_back(process.pid);
    return found;
  }

  // True once no process names path, within the patience of the line tests.
  static bool WaitUntilNoProcessNames(const fs::path& path) {
    const auto end = std::chrono::steady_clock::now() + platform::ras::testing::kPatience;
    while (!ProcessesNaming(path).empty()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Ends them by pid: SIGTERM, then SIGKILL for those that do not go. They are not this
  // process's children (their parent, the server, has ended), so they are waited for
  // in /proc.
  static void EndProcessesNaming(const fs::path& path) {
    for (const int signal : {SIGTERM, SIGKILL}) {
      const std::vector<pid_t> left = ProcessesNaming(path);
      if (left.empty())
        return;
      for (const pid_t pid : left)
        ::kill(pid, signal);
      const auto end = std::chrono::steady_clock::now() + 5s;
      while (!ProcessesNaming(path).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    }
  }

  platform::ras::testing::HayesModem modem_;
  pid_t server_ = -1;
  int serverRuns_ = 0;
};

// What the client sees of one line, from its own nimbrelctl.
struct Seen {
  std::string connect;
  std::string disconnect;
};

TEST_F(PppdLan, AClientSeesThePppdLineAsTheSimulatedOneAndTheServerLogsItsSession) {
  StartServerOn(kSimulatedLine);
  StartClient();
  const fs::path serverRuntime = dir_.path() / "server" / "run";
  std::vector<Seen> seen;
  for (const Entry entry : {kSimulatedLine, kModemLine}) {
    SCOPED_TRACE(entry == kModemLine ? "pppd line" : "simulated line");
    if (entry != kSimulatedLine)
      StartServerOn(entry);
    // Through the client's own copy, which asks the server on the bus.
    auto [status, connect] = NimbrelctlOn("pc1", {"connect", "--timeout", "30"});
    ASSERT_EQ(status, 0) << connect << ServerOutput();
    EXPECT_NE(connect.find("connecting\t"), std::string::npos) << connect;
    EXPECT_NE(connect.find("connected\tpc1\n"), std::string::npos) << connect;
    // Its copy and a host without one both show the line up, asked for by the client.
    std::string output = WaitUntilUpOn("pc1");
    EXPECT_NE(output.find("state\tup"), std::string::npos) << output;
    EXPECT_NE(output.find("caller\tpc1"), std::string::npos) << output;
    std::tie(status, output) = Nimbrelctl("status");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("caller\tpc1"), std::string::npos) << output;
    if (entry == kModemLine) {
      EXPECT_EQ(modem_.Dialed(), "5550101");
      EXPECT_FALSE(ProcessesNaming(serverRuntime).empty()) << "pppd does not hold the line";
    }

    auto [downStatus, disconnect] = NimbrelctlOn("pc1", {"disconnect", "--timeout", "30"});
    ASSERT_EQ(downStatus, 0) << disconnect << ServerOutput();
    std::tie(status, output) = NimbrelctlOn("pc1", {"status"});
    EXPECT_EQ(status, 3) << output;
    // Hanging up ended pppd and chat.
    EXPECT_TRUE(WaitUntilNoProcessNames(serverRuntime)) << ServerOutput();
    seen.push_back({connect, disconnect});
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].connect, seen[0].connect);
  EXPECT_EQ(seen[1].disconnect, seen[0].disconnect);
  EXPECT_EQ(LoggedCallers(2), (std::vector<std::string>{"pc1", "pc1"})) << ServerOutput();
}

TEST_F(PppdLan, ALineThatDropsGoesDownOnTheClientAndIsLogged) {
  StartServerOn(kSimulatedDrop);
  StartClient();
  for (const Entry entry : {kSimulatedDrop, kModemLine}) {
    SCOPED_TRACE(entry == kModemLine ? "pppd line" : "simulated line");
    if (entry == kModemLine) {
      // The modem hangs up a second after connecting, and pppd ends as it then does.
      extraEnvironment_.push_back("STANDIN_PPPD_DROP=1");
      StartServerOn(entry);
    }
    const auto [status, connect] = NimbrelctlOn("pc1", {"connect", "--timeout", "30"});
    ASSERT_EQ(status, 0) << connect << ServerOutput();
    EXPECT_NE(connect.find("connected\tpc1\n"), std::string::npos) << connect;
    EXPECT_TRUE(WaitUntilDownOnClient()) << ServerOutput();
    EXPECT_TRUE(WaitUntilNoProcessNames(dir_.path() / "server" / "run")) << ServerOutput();
  }
  EXPECT_EQ(LoggedCallers(2), (std::vector<std::string>{"pc1", "pc1"})) << ServerOutput();
}

struct FailedDial {
  const char* name;
  Entry modem;
  Entry simulated;  // the simulated line's twin, kNone where it has none
  platform::ras::DWORD error;
  std::string dialed;
  const char* password = kPassword;  // the server's
  friend void PrintTo(const FailedDial& c, std::ostream* os) { *os << c.name; }
};

class PppdLanFailure : public PppdLan, public ::testing::WithParamInterface<FailedDial> {};

TEST_P(PppdLanFailure, TheClientSeesTheLinesErrorInTheTextOfItsCode) {
  const FailedDial& c = GetParam();
  StartServerOn(c.simulated == kNone ? c.modem : c.simulated, c.password);
  StartClient();
  std::vector<std::string> seen;
  for (const Entry entry : {c.simulated, c.modem}) {
    if (entry == kNone)
      continue;
    SCOPED_TRACE(entry == c.modem ? "pppd line" : "simulated line");
    if (entry != c.simulated)
      StartServerOn(entry, c.password);
    const auto [status, connect] = NimbrelctlOn("pc1", {"connect", "--timeout", "30"});
    EXPECT_EQ(status, 1) << connect << ServerOutput();
    EXPECT_NE(connect.find("error\t" + std::string(platform::ras::RasErrorMessage(c.error)) + "\n"),
              std::string::npos)
        << connect;
    const auto [downStatus, output] = NimbrelctlOn("pc1", {"status"});
    EXPECT_EQ(downStatus, 3) << output;
    // The failed dial freed the line: nothing of pppd or chat is left.
    EXPECT_TRUE(WaitUntilNoProcessNames(dir_.path() / "server" / "run")) << ServerOutput();
    seen.push_back(connect);
  }
  EXPECT_EQ(modem_.Dialed(), c.dialed);
  if (seen.size() == 2u) {
    EXPECT_EQ(seen[1], seen[0]);
  }
  EXPECT_TRUE(LoggedCallers(0).empty()) << ServerOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PppdLanFailure,
    ::testing::Values(
        FailedDial{"Busy", kModemBusy, kSimulatedBusy, platform::ras::ERROR_LINE_BUSY, "5550102"},
        FailedDial{"NoAnswer", kModemNoAnswer, kSimulatedNoAnswer, platform::ras::ERROR_NO_ANSWER,
                   "5550105"},
        // Errors the simulated line never gives: the client gets them in the table's text.
        FailedDial{"NoCarrier", kModemNoCarrier, kNone, 679, "5550103"},
        FailedDial{"NoDialtone", kModemNoDialtone, kNone, 680, "5550104"},
        // The modem connects; the peer refuses the account.
        FailedDial{"WrongPassword", kModemLine, kSimulatedAccount,
                   platform::ras::ERROR_AUTHENTICATION_FAILURE, "5550101", "wrong"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace app
