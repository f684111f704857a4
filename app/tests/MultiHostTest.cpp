// Nimbrel on a LAN: the real program as server on one host and as client on two others,
// and nimbrelctl on a fourth, each host a network namespace with its own host name on one
// bridge. Every namespace is made by the test and removed at its end, also on failure;
// nothing touches the machine's own network. Needs root; skips otherwise.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/UsageLog.h"
#include "app/tests/LanFixture.h"
#include "app/tests/SpawnedProcess.h"
#include "base/objects/tests/PersistenceTestSupport.h"
#include "cipher/PasswordCipher.h"
#include "ipc/NotifyCodes.h"
#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"
#include "platform/tests/NetworkNamespaces.h"

namespace app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::testing::Ip;
using platform::testing::ReadFileText;

using testing::SpawnWithOutput;
using testing::WaitForExit;

// The codes a copy logged as handled, in order, skipping those sent to one computer and
// the questions copies ask when they start, which depend on who started when.
std::vector<std::string> BroadcastCodes(const std::string& log) {
  std::vector<std::string> codes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string tag, code, dispatcher, receiver;
    std::getline(fields, tag, '\t');
    std::getline(fields, code, '\t');
    std::getline(fields, dispatcher, '\t');
    std::getline(fields, receiver, '\t');
    if (tag.ends_with("notify") && (receiver.empty() || receiver == "*") &&
        code != std::to_string(ipc::NM_QUERYLINE))
      codes.push_back(code);
  }
  return codes;
}

using testing::AgentLan;

TEST_F(AgentLan, NimbrelctlBringsTheServersLineUpAndDownAndEveryCopyFollows) {
  StartNimbrel("server", "[Configuration]\nAsServer=1\nEntry=0\nUserName=\nPassword=" +
                             cipher::CipherPassword("", false) + "\nStartDay=1\n");
  StartNimbrel("pc1", "[Configuration]\nAsServer=0\nEntry=-1\n");
  StartNimbrel("pc2", "[Configuration]\nAsServer=0\nEntry=-1\n");
  for (const char* host : {"server", "pc1", "pc2"})
    ASSERT_TRUE(WaitForLog(host, "ready\t" + std::string(host)))
        << host << ":\n"
        << ReadFileText(dir_.path() / host / "nimbrel.out");

  auto [status, output] = Nimbrelctl("connect");
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("connecting\tctl\n"), std::string::npos) << output;
  EXPECT_NE(output.find("connected\tctl\n"), std::string::npos) << output;

  std::tie(status, output) = Nimbrelctl("disconnect");
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("disconnecting\n"), std::string::npos) << output;
  for (const char* host : {"server", "pc1", "pc2"})
    ASSERT_TRUE(WaitForLog(host, "notify\t4137\tserver")) << host;

  // The report the server sends every copy when it starts comes first; a client started
  // at the same moment may or may not have heard it.
  const auto afterStartReport = [&](const char* host) {
    std::vector<std::string> codes =
        BroadcastCodes(ReadFileText(dir_.path() / host / "nimbrel.out"));
    if (!codes.empty() && codes.front() == "4161")
      codes.erase(codes.begin());
    return codes;
  };
  const std::vector<std::string> sent =
      BroadcastCodes(ReadFileText(dir_.path() / "server" / "nimbrel.out"));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), "4161");
  const std::vector<std::string> seen = afterStartReport("server");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "4134"), 1);
  for (const char* host : {"pc1", "pc2"})
    EXPECT_EQ(afterStartReport(host), seen) << host;

  std::vector<std::string> lines;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "server")) {
    if (entry.path().extension() == ".log") {
      std::istringstream log(ReadFileText(entry.path()));
      for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    }
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(",ctl,"), std::string::npos) << lines[0];
  for (const char* host : {"pc1", "pc2"}) {
    for (const auto& entry : fs::directory_iterator(dir_.path() / host))
      EXPECT_NE(entry.path().extension(), ".log") << host;
  }
}

// --- a headless server, late copies, local control --------------------------------------

// The seconds of the day of the time in the first "DATE H:M:S" after `after` in text; -1
// when there is none.
int SecondOfDay(const std::string& text, const std::string& after) {
  const auto at = text.find(after);
  if (at == std::string::npos)
    return -1;
  std::istringstream fields(text.substr(text.find(' ', at + after.size()) + 1));
  int hours = -1, minutes = -1, seconds = -1;
  char colon = 0;
  fields >> hours >> colon >> minutes >> colon >> seconds;
  return hours * 3600 + minutes * 60 + seconds;
}

std::string ServerSettings() {
  return "[Configuration]\nAsServer=1\nEntry=0\nUserName=\nPassword=" +
         cipher::CipherPassword("", false) + "\nStartDay=1\n";
}

// An installed copy keeps its settings in the user's configuration folder, which the
// README tells users to edit: the bus scope there is the one it uses.
TEST_F(AgentLan, AnInstalledCopyTakesItsBusScopeFromTheSettingsItReads) {
  for (const bool lan : {false, true}) {
    const std::string host = lan ? "server" : "pc1";
    const fs::path prefix = dir_.path() / host / "usr";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "applications");
    fs::copy_file(NIMBREL_PATH, prefix / "bin" / "nimbrel");
    std::ofstream(prefix / "share" / "applications" / "nimbrel.desktop") << "[Desktop Entry]\n";
    const fs::path settings = dir_.path() / host / ".config" / "nimbrel" / "nimbrel.ini";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "[Configuration]\nAsServer=1\nEntry=-1\n"
                            << (lan ? "[Bus]\nScope=lan\n" : "");
    const fs::path output = dir_.path() / host / "nimbrel.out";
    running_.push_back(RunOn(host, {(prefix / "bin" / "nimbrel").string(), "--headless"}, output,
                             Scope::FromSettings));
    ASSERT_TRUE(WaitForLog(host, "ready as server on " + host)) << ReadFileText(output);
    // Asked from another host, a server answers (with its month's total) only when its
    // settings put it on the LAN.
    const std::string answer = NimbrelctlOn("ctl", {"status", "--timeout", "2"}).second;
    EXPECT_EQ(answer.find("month total\t") != std::string::npos, lan) << host << ": " << answer;
  }
}

TEST_F(AgentLan, HeadlessServerServesTheLanAndItsOwnMachineAndLateCopiesSeeTheLine) {
  pid_t server = StartNimbrel("server", ServerSettings(), {"--headless"});
  ASSERT_TRUE(WaitForLog("server", "ready as server on server"))
      << ReadFileText(dir_.path() / "server" / "nimbrel.out");

  // From a third host over the bus, as before.
  auto [status, output] = Nimbrelctl("connect");
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("connected\tctl\n"), std::string::npos) << output;

  // A client that starts while the line is up shows it at once: its own local control
  // answers what its window shows.
  const pid_t client = StartNimbrel("pc1", "[Configuration]\nAsServer=0\nEntry=-1\n");
  ASSERT_TRUE(WaitForLog("pc1", "ready\tpc1"));
  const auto started = std::chrono::steady_clock::now();
  output = WaitUntilUpOn("pc1");
  std::cout << "late client up after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - started)
                   .count()
            << " ms\n";
  EXPECT_NE(output.find("state\tup"), std::string::npos) << output;
  EXPECT_NE(output.find("caller\tctl"), std::string::npos) << output;
  // Its start is the server's, to the second its clock and the report's whole seconds
  // allow.
  const int serverStart =
      SecondOfDay(ReadFileText(dir_.path() / "server" / "nimbrel.out"), "connected by ctl since ");
  const int clientStart = SecondOfDay(output, "start\t");
  ASSERT_GE(serverStart, 0);
  EXPECT_LE(std::abs(clientStart - serverStart), 1) << output;
  // Starting the program again there hands over to the running window and ends.
  const fs::path again = dir_.path() / "pc1" / "again.out";
  const pid_t second = RunOn("pc1", {(dir_.path() / "pc1" / "nimbrel").string()}, again);
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitForExit(second), 0);
  EXPECT_NE(ReadFileText(again).find("already running"), std::string::npos) << ReadFileText(again);
  // nimbrelctl on the third host hears the same from the server, with the month's total.
  std::tie(status, output) = Nimbrelctl("status");
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("state\tup"), std::string::npos) << output;
  EXPECT_NE(output.find("caller\tctl"), std::string::npos) << output;
  EXPECT_NE(output.find("month total"), std::string::npos) << output;

  // On the server's own machine, through its local control socket.
  std::tie(status, output) = NimbrelctlOn("server", {"status", "--json"});
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("\"caller\":\"ctl\""), std::string::npos) << output;
  std::tie(status, output) = NimbrelctlOn("server", {"disconnect", "--timeout", "30"});
  EXPECT_EQ(status, 0) << output;
  std::tie(status, output) = NimbrelctlOn("server", {"status"});
  EXPECT_EQ(status, 3) << output;
  std::tie(status, output) = NimbrelctlOn("server", {"connect", "--timeout", "30"});
  EXPECT_EQ(status, 0) << output;
  // Another user there reaches neither the socket nor, held by the server, the bus.
  const fs::path socket = dir_.path() / "server" / "run" / "nimbrel" / "control";
  std::tie(status, output) =
      NimbrelctlOn("server", {"status"},
                   {"env", "NIMBREL_CONTROL_SOCKET=" + socket.string(), "setpriv", "--reuid=nobody",
                    "--regid=nogroup", "--clear-groups"});
  EXPECT_EQ(status, 1) << output;
  EXPECT_EQ(output.find("state"), std::string::npos) << output;

  // SIGTERM while connected: the server ends at once, leaves the line up and its settings
  // as they were; a restarted server takes the line up and tells a late client.
  const std::string settingsBefore = ReadFileText(dir_.path() / "server" / "nimbrel.ini");
  const auto terminated = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(server, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(server), 0);
  std::erase(running_, server);
  std::cout << "headless server ended "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - terminated)
                   .count()
            << " ms after SIGTERM\n";
  EXPECT_EQ(ReadFileText(dir_.path() / "server" / "nimbrel.ini"), settingsBefore);
  fs::rename(dir_.path() / "server" / "nimbrel.out", dir_.path() / "server" / "first.out");
  server = StartNimbrel("server", ServerSettings(), {"--headless"});
  ASSERT_TRUE(WaitForLog("server", "ready as server on server"));
  EXPECT_TRUE(WaitForLog("server", "nimbrel: connected by server"))
      << ReadFileText(dir_.path() / "server" / "nimbrel.out");
  StartNimbrel("pc2", "[Configuration]\nAsServer=0\nEntry=-1\n");
  ASSERT_TRUE(WaitForLog("pc2", "ready\tpc2"));
  output = WaitUntilUpOn("pc2");
  EXPECT_NE(output.find("state\tup"), std::string::npos) << output;
  std::tie(status, output) = Nimbrelctl("disconnect");
  EXPECT_EQ(status, 0) << output;

  // SIGTERM ends the window program as closing its window does: the settings are saved.
  ASSERT_EQ(::kill(client, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(client), 0);
  std::erase(running_, client);
  EXPECT_NE(ReadFileText(dir_.path() / "pc1" / "nimbrel.ini").find("StartDay=1"), std::string::npos)
      << ReadFileText(dir_.path() / "pc1" / "nimbrel.ini");

  // SIGKILL while connected: nothing runs at the end, yet the restarted server knows the
  // session's caller and start from its session file and logs it once.
  std::tie(status, output) = Nimbrelctl("connect");
  ASSERT_EQ(status, 0) << output;
  ASSERT_EQ(::kill(server, SIGKILL), 0);
  WaitForExit(server);
  std::erase(running_, server);
  fs::rename(dir_.path() / "server" / "nimbrel.out", dir_.path() / "server" / "second.out");
  server = StartNimbrel("server", ServerSettings(), {"--headless"});
  EXPECT_TRUE(WaitForLog("server", "nimbrel: connected by ctl"))
      << ReadFileText(dir_.path() / "server" / "nimbrel.out");
  std::tie(status, output) = Nimbrelctl("disconnect");
  EXPECT_EQ(status, 0) << output;
  // nimbrelctl may hear "disconnected" before the server has appended the line.
  const auto callers = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "server")) {
      if (entry.path().extension() == ".log") {
        std::vector<agent::TSessionRow> rows;
        agent::ReadLogFile(entry.path().string(), rows);
        for (const agent::TSessionRow& row : rows)
          found.push_back(row.Caller);
      }
    }
    return found;
  };
  const std::vector<std::string> expected{"ctl", "server", "ctl"};
  for (int attempt = 0; attempt < 100 && callers() != expected; ++attempt)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(callers(), expected) << ReadFileText(dir_.path() / "server" / "nimbrel.out");
}

// --- a hostile host beside a server and a client --------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

class HostileLan : public AgentLan {
 protected:
  void StartServerAndClient() {
    StartNimbrel("server", "[Configuration]\nAsServer=1\nEntry=0\nUserName=\nPassword=" +
                               cipher::CipherPassword("", false) + "\nStartDay=1\n");
    StartNimbrel("pc1", "[Configuration]\nAsServer=0\nEntry=-1\n");
    for (const char* host : {"server", "pc1"})
      ASSERT_TRUE(WaitForLog(host, std::string("ready\t") + host)) << host;
  }

  // The hostile tool on the evil host, started; its process id.
  pid_t StartHostile(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{HOSTILE_HOST_PATH, "TAVIKBOX"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunOn("evil", command, dir_.path() / ("evil" + std::to_string(++runs_) + ".out"));
  }
  void Hostile(const std::vector<std::string>& arguments) {
    const pid_t pid = StartHostile(arguments);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitForExit(pid), 0) << arguments[0];
  }

  // Both copies still run, and their peak memory stayed in bounds.
  void ExpectCopiesAlive(const std::string& when) {
    for (std::size_t i = 0; i < running_.size(); ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(running_[i], &status, WNOHANG), 0) << "copy " << i << " died " << when;
      std::istringstream lines(ReadFileText("/proc/" + std::to_string(running_[i]) + "/status"));
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("VmHWM:", 0) != 0)
          continue;
        const long peakKb = std::stol(line.substr(6));
        std::cout << "copy " << i << " peak " << peakKb / 1024 << " MiB " << when << "\n";
        if (!kAddressSanitizer) {  // its shadow and quarantine of freed blocks are no leak
          EXPECT_LT(peakKb, 300L * 1024) << "kB, copy " << i << " " << when;
        }
      }
    }
  }

  // The server's log, as the Logs page reads it.
  std::vector<agent::TSessionRow> ServerLog() {
    std::vector<agent::TSessionRow> rows;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "server"))
      if (entry.path().extension() == ".log")
        agent::ReadLogFile(entry.path().string(), rows);
    return rows;
  }

  // The datagram that once crashed every copy: a variable list whose list names no
  // list class, in a stream that ends early.
  fs::path HalfReadObjectDatagram() {
    base::testing::StreamBytes stream;
    stream.Signature().Record("TVarList").EndFields().Record("TListContainer", "List");
    stream.Text("ListType", "UserDefine").Integer("ListCount", 0).EndFields().EndRecord();
    ipc::TNotifyPacket packet;
    packet.Dispatcher = "evil";
    packet.MsgId = ipc::NM_STATUS;
    packet.OBJ = ipc::CompressText(stream.bytes());
    const fs::path file = dir_.path() / "half-read-object";
    std::ofstream(file, std::ios::binary) << packet.SaveToText();
    return file;
  }
};

TEST_F(HostileLan, CopiesSurviveEveryAttackAndKeepTheTrueLineAndAnHonestLog) {
  StartServerAndClient();

  // Datagrams that crashed, bloated or froze every copy that heard them.
  Hostile({"raw", HalfReadObjectDatagram().string()});
  Hostile({"bomb", "10"});
  // Forged announcements while the line is down.
  Hostile({"forge", "200", "ghost"});
  ExpectCopiesAlive("after the malformed object, the bombs and the forgeries");

  auto [status, output] = Nimbrelctl("connect");
  ASSERT_EQ(status, 0) << output;
  // Forged "disconnected" while the line is up: the server keeps it, so a real
  // disconnect still reaches it and is answered.
  Hostile({"forge", "200", "ghost"});
  std::tie(status, output) = Nimbrelctl("disconnect");
  ASSERT_EQ(status, 0) << output;

  // A flood from the evil host: a real connect from another host is still served.
  const pid_t flood = StartHostile({"flood", "50000"});
  ASSERT_GT(flood, 0);
  const auto asked = std::chrono::steady_clock::now();
  std::tie(status, output) = Nimbrelctl("connect");
  const auto served = std::chrono::steady_clock::now() - asked;
  ASSERT_EQ(status, 0) << output;
  std::cout << "connect served during the flood in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(served).count() << " ms\n";
  ASSERT_EQ(WaitForExit(flood), 0);
  std::tie(status, output) = Nimbrelctl("disconnect");
  ASSERT_EQ(status, 0) << output;

  // A request whose "computer name" breaks the log line to invent a session.
  Hostile({"request", std::to_string(ipc::NM_CONNECT),
           "evil\\r\\n2003.12.1 0:00:00,ghost,999:0:0\\r\\n" + std::string(300, 'x')});
  ASSERT_TRUE(WaitForLog("pc1", "notify\t4134\tserver", 3));  // the third "connected"
  std::tie(status, output) = Nimbrelctl("disconnect");
  ASSERT_EQ(status, 0) << output;
  ExpectCopiesAlive("at the end");

  // The server logged the three sessions it ran, no forged one, under bounded one-line
  // callers, and their total is what they lasted.
  // nimbrelctl may hear "disconnected" before the server has appended the line.
  std::vector<agent::TSessionRow> rows = ServerLog();
  for (int attempt = 0; attempt < 100 && rows.size() < 3; ++attempt) {
    std::this_thread::sleep_for(50ms);
    rows = ServerLog();
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Caller, "ctl");
  EXPECT_EQ(rows[1].Caller, "ctl");
  EXPECT_EQ(rows[2].Caller.rfind("evil", 0), 0u) << rows[2].Caller;
  EXPECT_LE(rows[2].Caller.size(), 63u);
  EXPECT_LT(agent::TotalSeconds(rows), 3600);
  // The client logs nothing.
  for (const auto& entry : fs::directory_iterator(dir_.path() / "pc1"))
    EXPECT_NE(entry.path().extension(), ".log");
}

}  // namespace
}  // namespace app
