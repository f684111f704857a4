// Who may use the line: copies that share the LAN's bus secret, or stand inside its
// AllowedHosts, act on each other's requests; an intruder host's requests, sent with
// nimbrelctl or as raw datagrams, recorded off the wire and sent again, or in a flood,
// change nothing and are counted. Hosts are network namespaces on one bridge (see
// LanFixture.h): server 10.78.0.1, pc1 .2 (the client), pc2 .3 (a watcher), ctl .4 and
// evil .5 (the intruder). Needs root; skips otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/UsageLog.h"
#include "app/tests/LanFixture.h"
#include "cipher/PasswordCipher.h"
#include "ipc/NotifyCodes.h"

namespace app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::testing::ReadFileText;
using testing::WaitForExit;

// Records every datagram that reaches the mailbox port on the intruder's host, or sends
// the recorded ones again, broadcast: what anyone on the LAN can do with a packet tool.
constexpr const char* kRecorder = R"(import os, socket, sys
mode, folder, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
if mode == "record":
    s.bind(("0.0.0.0", port))
    n = 0
    while True:
        data = s.recv(70000)
        with open(os.path.join(folder, "%06d" % n), "wb") as f:
            f.write(data)
        n += 1
else:
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    names = sorted(os.listdir(folder))
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            s.sendto(f.read(), ("10.78.0.255", port))
    print(len(names))
)";

constexpr int kMailboxPort = 64337;  // TAVIKBOX

class AccessControl : public testing::AgentLan {
 protected:
  void SetUp() override {
    AgentLan::SetUp();
    if (IsSkipped())
      return;
    secretFile_ = dir_.path() / "bus.secret";
    std::ofstream(secretFile_) << "a secret the LAN shares\n";
    fs::permissions(secretFile_, fs::perms::owner_read | fs::perms::owner_write);
  }

  static std::string ServerSettings(const std::string& bus) {
    return "[Configuration]\nAsServer=1\nEntry=0\nUserName=\nPassword=" +
           cipher::CipherPassword("", false) + "\nStartDay=1\n[Bus]\n" + bus;
  }
  static std::string ClientSettings(const std::string& bus) {
    return "[Configuration]\nAsServer=0\nEntry=-1\n[Bus]\n" + bus;
  }
  std::string SecretSetting() const { return "SecretFile=" + secretFile_.string() + "\n"; }

  void StartHeadlessServer(const std::string& bus) {
    StartNimbrel("server", ServerSettings(bus), {"--headless"});
    ASSERT_TRUE(WaitForLog("server", "ready as server on server"))
        << ReadFileText(dir_.path() / "server" / "nimbrel.out");
  }
  void StartWindowClient(const std::string& host, const std::string& bus) {
    StartNimbrel(host, ClientSettings(bus));
    ASSERT_TRUE(WaitForLog(host, "ready\t" + host))
        << ReadFileText(dir_.path() / host / "nimbrel.out");
  }

  // How often a host's window logged a notification of this code from the server.
  int Heard(const std::string& host, int code) {
    const std::string log = ReadFileText(dir_.path() / host / "nimbrel.out");
    const std::string text = "notify\t" + std::to_string(code) + "\tserver";
    int found = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
      ++found;
    return found;
  }

  std::vector<agent::TSessionRow> ServerLog() {
    std::vector<agent::TSessionRow> rows;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "server"))
      if (entry.path().extension() == ".log")
        agent::ReadLogFile(entry.path().string(), rows);
    return rows;
  }

  // The server's refusal counts as `nimbrelctl status` on its own machine shows them.
  std::string ServerRefusals() {
    const std::string output = NimbrelctlOn("server", {"status"}).second;
    const auto at = output.find("refused\t");
    return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
  }
  static long Count(const std::string& refusals, const std::string& key) {
    const auto at = refusals.find(key + "=");
    return at == std::string::npos ? -1 : std::stol(refusals.substr(at + key.size() + 1));
  }

  std::pair<int, std::string> Intruder(const std::vector<std::string>& arguments) {
    const fs::path output = dir_.path() / ("evil" + std::to_string(++runs_) + ".out");
    std::vector<std::string> command{HOSTILE_HOST_PATH, "TAVIKBOX"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = RunOn("evil", command, output);
    return {WaitForExit(pid), ReadFileText(output)};
  }

  // The requests an intruder can make without the secret: nimbrelctl as a user would
  // run it, and a raw request datagram in the intruder's name.
  void IntruderAsksForTheLine() {
    const auto [status, output] = NimbrelctlOn("evil", {"connect", "--timeout", "2"});
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(Intruder({"request", std::to_string(ipc::NM_CONNECT), "evil"}).first, 0);
  }

  long PeakMemoryKb(pid_t pid) {
    std::istringstream lines(ReadFileText("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("VmHWM:", 0) == 0)
        return std::stol(line.substr(6));
    return -1;
  }

  fs::path secretFile_;
};

TEST_F(AccessControl, OnlyCopiesWithTheSecretUseTheLineAndRecordedRequestsCannotReplay) {
  StartHeadlessServer(SecretSetting());
  const pid_t server = running_.back();
  StartWindowClient("pc1", SecretSetting());
  StartWindowClient("pc2", SecretSetting());  // the watcher

  IntruderAsksForTheLine();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Heard("pc2", ipc::NM_STATUS), 0);  // not even the first step of a dial
  EXPECT_EQ(Heard("pc2", ipc::NM_CONNECTED), 0);
  EXPECT_TRUE(ServerLog().empty());
  std::string refusals = ServerRefusals();
  EXPECT_GE(Count(refusals, "untagged"), 2) << refusals;
  const std::string serverOut = ReadFileText(dir_.path() / "server" / "nimbrel.out");
  EXPECT_NE(serverOut.find("refused code 4132 (connect) from 10.78.0.5: no authentication tag"),
            std::string::npos)
      << serverOut;

  // From now on the intruder records the wire (its nimbrelctl above needed the port).
  const fs::path recorder = dir_.path() / "recorder.py";
  std::ofstream(recorder) << kRecorder;
  const fs::path recorded = dir_.path() / "recorded";
  fs::create_directories(recorded);
  const pid_t recording = RunOn(
      "evil",
      {"python3", recorder.string(), "record", recorded.string(), std::to_string(kMailboxPort)},
      dir_.path() / "recorder.out");
  ASSERT_GT(recording, 0);
  running_.push_back(recording);
  std::this_thread::sleep_for(300ms);

  // The client's own requests, through its copy, are served; every keyed copy follows.
  auto [status, output] = NimbrelctlOn("pc1", {"connect", "--timeout", "30"});
  ASSERT_EQ(status, 0) << output;
  std::tie(status, output) = NimbrelctlOn("pc1", {"disconnect", "--timeout", "30"});
  ASSERT_EQ(status, 0) << output;
  ASSERT_TRUE(WaitForLog("pc2", "notify\t4137\tserver"));
  EXPECT_EQ(Heard("pc2", ipc::NM_CONNECTED), 1);
  const int statusTexts = Heard("pc2", ipc::NM_STATUS);

  // Everything the intruder heard, the client's connect among it, sent again with the
  // line down: nothing dials. (A second sight within a second of the first is taken for
  // the broadcast's own second copy and dropped without being counted; later it counts.)
  std::this_thread::sleep_for(1500ms);
  ::kill(recording, SIGTERM);
  WaitForExit(recording);
  running_.pop_back();
  const std::size_t heard = static_cast<std::size_t>(
      std::distance(fs::directory_iterator(recorded), fs::directory_iterator{}));
  ASSERT_GT(heard, 2u);
  const fs::path replayOut = dir_.path() / "replay.out";
  const pid_t replay = RunOn(
      "evil",
      {"python3", recorder.string(), "replay", recorded.string(), std::to_string(kMailboxPort)},
      replayOut);
  ASSERT_EQ(WaitForExit(replay), 0) << ReadFileText(replayOut);
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Heard("pc2", ipc::NM_CONNECTED), 1);
  EXPECT_EQ(Heard("pc2", ipc::NM_STATUS), statusTexts);
  refusals = ServerRefusals();
  EXPECT_GE(Count(refusals, "replayed") + Count(refusals, "stale"), 1) << refusals;

  // A flood from the intruder: the client is still served, the server stays small, and
  // the log loses nothing.
  const fs::path floodOut = dir_.path() / "flood.out";
  const pid_t flood = RunOn("evil", {HOSTILE_HOST_PATH, "TAVIKBOX", "flood", "50000"}, floodOut);
  ASSERT_GT(flood, 0);
  const auto asked = std::chrono::steady_clock::now();
  std::tie(status, output) = NimbrelctlOn("pc1", {"connect", "--timeout", "30"});
  const auto served = std::chrono::steady_clock::now() - asked;
  ASSERT_EQ(status, 0) << output;
  std::cout << "connect served during the flood in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(served).count() << " ms\n";
  ASSERT_EQ(WaitForExit(flood), 0);
  std::tie(status, output) = NimbrelctlOn("pc1", {"disconnect", "--timeout", "30"});
  ASSERT_EQ(status, 0) << output;
  const long peakKb = PeakMemoryKb(server);
  std::cout << "server peak " << peakKb / 1024 << " MiB after the flood\n";
  EXPECT_LT(peakKb, 300L * 1024);
  std::vector<agent::TSessionRow> rows = ServerLog();
  for (int attempt = 0; attempt < 100 && rows.size() < 2; ++attempt) {
    std::this_thread::sleep_for(50ms);
    rows = ServerLog();
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Caller, "pc1");
  EXPECT_EQ(rows[1].Caller, "pc1");
  refusals = ServerRefusals();
  std::cout << "server " << refusals << "\n";
  EXPECT_GE(Count(refusals, "untagged"), 2) << refusals;
}

TEST_F(AccessControl, AllowedHostsKeepTheIntruderOutWithoutASecret) {
  StartHeadlessServer("AllowedHosts=10.78.0.2, 10.78.0.3/32, 10.78.0.4\n");
  StartWindowClient("pc2", "");  // the watcher

  IntruderAsksForTheLine();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Heard("pc2", ipc::NM_CONNECTED), 0);
  EXPECT_TRUE(ServerLog().empty());
  const std::string refusals = ServerRefusals();
  EXPECT_GE(Count(refusals, "host"), 2) << refusals;

  auto [status, output] = NimbrelctlOn("ctl", {"connect", "--timeout", "30"});
  ASSERT_EQ(status, 0) << output;
  std::tie(status, output) = NimbrelctlOn("ctl", {"disconnect", "--timeout", "30"});
  ASSERT_EQ(status, 0) << output;
}

TEST_F(AccessControl, ACopyWithTheSecretAndOneWithoutDoNotActOnEachOthersRequests) {
  // A keyed server: unsigned requests go unanswered; nimbrelctl with the secret, from
  // its option or from the environment, is served.
  StartHeadlessServer(SecretSetting());
  auto [status, output] = NimbrelctlOn("ctl", {"connect", "--timeout", "2"});
  EXPECT_EQ(status, 1) << output;
  std::tie(status, output) =
      NimbrelctlOn("ctl", {"connect", "--timeout", "30", "--secret-file", secretFile_.string()});
  ASSERT_EQ(status, 0) << output;
  std::tie(status, output) =
      NimbrelctlOn("ctl", {"disconnect", "--timeout", "30"},
                   {"env", "NIMBREL_BUS_SECRET_FILE=" + secretFile_.string()});
  ASSERT_EQ(status, 0) << output;
  EXPECT_GE(Count(ServerRefusals(), "untagged"), 1);

  // A server without the secret: signed requests go unanswered.
  ::kill(running_.back(), SIGTERM);
  WaitForExit(running_.back());
  running_.pop_back();
  StartHeadlessServer("");
  std::tie(status, output) =
      NimbrelctlOn("ctl", {"connect", "--timeout", "2", "--secret-file", secretFile_.string()});
  EXPECT_EQ(status, 1) << output;
  EXPECT_GE(Count(ServerRefusals(), "unexpected-tag"), 1);
  EXPECT_EQ(ServerLog().size(), 1u);
}

}  // namespace
}  // namespace app
