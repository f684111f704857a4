// The LAN of the multi-host tests: one network namespace per host on one bridge, the
// real program and nimbrelctl run in them under each host's name. Every namespace is made
// by the fixture and removed at its end, also on failure; nothing touches the machine's
// own network. Needs root; the tests skip otherwise.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/tests/SpawnedProcess.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"
#include "platform/tests/NetworkNamespaces.h"

namespace app::testing {

namespace fs = std::filesystem;
using platform::testing::Ip;
using platform::testing::ReadFileText;

class AgentLan : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "the multi-host test needs root to create network namespaces";
    namespaces_.RemoveLeftovers();
    if (!BuildNetwork())
      GTEST_SKIP() << "could not build the namespace network (no netns or veth support?)";
  }

  void TearDown() override {
    for (pid_t pid : running_) {
      ::kill(pid, SIGTERM);
      WaitForExit(pid);
    }
    namespaces_.RemoveAll();
  }

  std::string Ns(const std::string& host) const { return namespaces_.Name(host); }
  bool AddNamespace(const std::string& host) { return namespaces_.Add(host); }

  bool BuildNetwork() {
    if (!AddNamespace("sw") || Ip("-n " + Ns("sw") + " link add br0 type bridge") != 0 ||
        Ip("-n " + Ns("sw") + " link set br0 up") != 0)
      return false;
    int number = 0;
    for (const char* host : kHosts) {
      const std::string n = std::to_string(++number);
      if (!AddNamespace(host) ||
          Ip("link add eth0 netns " + Ns(host) + " type veth peer name port" + n + " netns " +
             Ns("sw")) != 0 ||
          Ip("-n " + Ns(host) + " addr add 10.78.0." + n + "/24 brd + dev eth0") != 0 ||
          Ip("-n " + Ns(host) + " link set eth0 up") != 0 ||
          Ip("-n " + Ns("sw") + " link set port" + n + " master br0") != 0 ||
          Ip("-n " + Ns("sw") + " link set port" + n + " up") != 0)
        return false;
    }
    return true;
  }

  // A command in a host's namespace under the host's name, in scope lan unless the
  // command is to take its scope from its settings.
  enum class Scope { Lan, FromSettings };
  pid_t RunOn(const std::string& host, const std::vector<std::string>& command,
              const fs::path& output, Scope scope = Scope::Lan) {
    std::vector<std::string> line{"ip",     "netns",   "exec",
                                  Ns(host), "unshare", "--uts",
                                  "sh",     "-c",      "hostname \"$0\" && exec \"$@\"",
                                  host};
    line.insert(line.end(), command.begin(), command.end());
    const fs::path runtime = dir_.path() / host / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::vector<std::string> environment{
        "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "QT_QPA_PLATFORM=offscreen",
        "QT_LOGGING_RULES=nimbrel.notify.info=true", "HOME=" + (dir_.path() / host).string(),
        "XDG_RUNTIME_DIR=" + runtime.string()};
    if (scope == Scope::Lan)
      environment.push_back("NIMBREL_BUS=lan");
    environment.insert(environment.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    return SpawnWithOutput(line, environment, output);
  }

  // The phone book every copy gets unless its test gives another: the simulated line,
  // which any machine can dial.
  static constexpr const char* kSimulatedPhoneBook =
      "[Simulated Line]\nDriver=simulated-modem\nPhoneNumber=555-0100\nDelay=20\n";

  // The program in a folder of the host's own, so its settings, phone book and logs are
  // the host's.
  // arguments: the program's own, e.g. {"--headless"}. Its process id.
  pid_t StartNimbrel(const std::string& host, const std::string& settings,
                     const std::vector<std::string>& arguments = {},
                     const std::string& phoneBook = kSimulatedPhoneBook) {
    const fs::path folder = dir_.path() / host;
    fs::create_directories(folder);
    fs::copy_file(NIMBREL_PATH, folder / "nimbrel", fs::copy_options::skip_existing);
    std::ofstream(folder / "nimbrel.ini") << settings;
    // As the program makes it: the password in it is for its owner only.
    fs::permissions(folder / "nimbrel.ini", fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(folder / "rasphone.pbk") << phoneBook;
    std::vector<std::string> command{(folder / "nimbrel").string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = RunOn(host, command, folder / "nimbrel.out");
    EXPECT_GT(pid, 0);
    running_.push_back(pid);
    return pid;
  }

  // Waits until the host's output holds text `times` times.
  bool WaitForLog(const std::string& host, const std::string& text, int times = 1) {
    const auto count = [&] {
      const std::string log = ReadFileText(dir_.path() / host / "nimbrel.out");
      int found = 0;
      for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++found;
      return found;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count() < times) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // nimbrelctl on the fourth host; its exit status and output.
  std::pair<int, std::string> Nimbrelctl(const std::string& command) {
    return NimbrelctlOn("ctl", {command, "--timeout", "30"});
  }

  // nimbrelctl on a host, as that host's user (whose copy, if one runs, it reaches through
  // its local control socket); prefix runs before it (e.g. to drop privileges).
  std::pair<int, std::string> NimbrelctlOn(const std::string& host,
                                           const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& prefix = {}) {
    const fs::path output = dir_.path() / ("ctl-" + host + std::to_string(++runs_) + ".out");
    std::vector<std::string> command = prefix;
    command.push_back(NIMBRELCTL_PATH);
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = RunOn(host, command, output);
    return {pid < 0 ? -1 : WaitForExit(pid), ReadFileText(output)};
  }

  // Waits until the host's copy answers `nimbrelctl status` with the line up; its output.
  std::string WaitUntilUpOn(const std::string& host) {
    std::string output;
    for (int attempt = 0; attempt < 100; ++attempt) {
      int status = 0;
      std::tie(status, output) = NimbrelctlOn(host, {"status"});
      if (status == 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return output;
  }

  static constexpr const char* kHosts[] = {"server", "pc1", "pc2", "ctl", "evil"};
  int runs_ = 0;
  // Variables ("NAME=value") RunOn gives every command it starts from then on.
  std::vector<std::string> extraEnvironment_;
  platform::testing::NetworkNamespaces namespaces_{"nagent"};
  std::vector<pid_t> running_;
  platform::ras::testing::TemporaryDirectory dir_;
};

}  // namespace app::testing
