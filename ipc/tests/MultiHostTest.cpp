// The bus between hosts: three hosts with their own host names on one bridge and one
// host on another bridge, each a network namespace running a bus probe in scope `lan`.
// Nothing here touches the machine's own network: the bridges live in a namespace of
// their own, and every namespace is removed at the end, also when a test fails.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/NetworkNamespaces.h"

namespace ipc {
namespace {

using namespace std::chrono_literals;

using platform::testing::Ip;
using Namespaces = platform::testing::NetworkNamespaces;

// One bus probe running in a namespace under its own host name.
class Probe {
 public:
  Probe(const std::string& netns, const std::string& hostName, const std::string& mailbox) {
    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The host name is set in a UTS namespace of the probe's own.
    std::vector<std::string> command{"ip",
                                     "netns",
                                     "exec",
                                     netns,
                                     "unshare",
                                     "--uts",
                                     "sh",
                                     "-c",
                                     "hostname \"$0\" && exec \"$1\" \"$2\"",
                                     hostName,
                                     NIMBREL_BUS_PROBE,
                                     mailbox};
    std::vector<char*> argv;
    for (std::string& word : command)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    // Scope lan only here, inside the namespaces.
    std::vector<std::string> variables{"NIMBREL_BUS=lan", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> envp;
    for (std::string& variable : variables)
      envp.push_back(variable.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, "ip", &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    toProbe_ = input[1];
    fromProbe_ = output[0];
  }

  ~Probe() {
    if (toProbe_ >= 0)
      ::close(toProbe_);  // end of input ends the probe
    if (pid_ > 0) {
      for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        ::usleep(10'000);
      }
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (fromProbe_ >= 0)
      ::close(fromProbe_);
  }

  void Command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(::write(toProbe_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // Waits until some line contains the text; the bound is generous for a loaded machine.
  bool WaitForLine(const std::string& text, std::chrono::milliseconds bound = 20s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (Count(text) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0)
        return false;
      ReadSome(left);
    }
    return true;
  }

  // Reads what arrives within the time, for checks that something does not arrive.
  void Drain(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now())
      ReadSome(std::chrono::duration_cast<std::chrono::milliseconds>(end - now));
  }

  int Count(const std::string& text) const {
    return static_cast<int>(std::count_if(
        lines_.begin(), lines_.end(),
        [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }

  bool Running() const { return pid_ > 0; }

 private:
  void ReadSome(std::chrono::milliseconds bound) {
    pollfd entry{fromProbe_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(std::min<long>(bound.count(), 100))) <= 0)
      return;
    char buffer[4096];
    const ssize_t size = ::read(fromProbe_, buffer, sizeof buffer);
    if (size <= 0)
      return;
    pending_.append(buffer, static_cast<std::size_t>(size));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      lines_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }

  pid_t pid_ = -1;
  int toProbe_ = -1;
  int fromProbe_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
};

constexpr const char* kMailBox = "TAVIKBOX";

// h1..h3 on bridge br0, h4 on bridge br1, all in 10.77.0.0/24; the bridges sit in a
// switch namespace.
class ThreeHosts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (::geteuid() != 0) {
      skipReason_ = "multi-host bus tests need root to create network namespaces";
      return;
    }
    namespaces_ = std::make_unique<Namespaces>("nbus");
    namespaces_->RemoveLeftovers();
    if (!BuildNetwork()) {
      namespaces_.reset();
      skipReason_ = "could not build the namespace network (no netns or veth support?)";
      return;
    }
    for (int host = 1; host <= 4; ++host)
      probes_.push_back(std::make_unique<Probe>(namespaces_->Name("h" + std::to_string(host)),
                                                "host" + std::to_string(host), kMailBox));
  }

  static void TearDownTestSuite() {
    probes_.clear();      // the probes end first, so the namespaces have no users left
    namespaces_.reset();  // removes every namespace and, with them, the links
  }

  void SetUp() override {
    if (!skipReason_.empty())
      GTEST_SKIP() << skipReason_;
    for (int host = 1; host <= 4; ++host)
      ASSERT_TRUE(Host(host).WaitForLine("ready 1 host" + std::to_string(host)))
          << "probe on host" << host << " did not start listening";
  }

  static Probe& Host(int number) { return *probes_[static_cast<std::size_t>(number - 1)]; }

  static bool BuildNetwork() {
    Namespaces& ns = *namespaces_;
    if (!ns.Add("sw"))
      return false;
    const std::string sw = ns.Name("sw");
    for (const char* bridge : {"br0", "br1"})
      if (Ip("-n " + sw + " link add " + bridge + " type bridge") != 0 ||
          Ip("-n " + sw + " link set " + bridge + " up") != 0)
        return false;
    for (int host = 1; host <= 4; ++host) {
      const std::string number = std::to_string(host);
      const std::string h = ns.Name("h" + number);
      const std::string bridge = host <= 3 ? "br0" : "br1";
      if (!ns.Add("h" + number) ||
          Ip("link add eth0 netns " + h + " type veth peer name port" + number + " netns " + sw) !=
              0 ||
          Ip("-n " + h + " addr add 10.77.0." + number + "/24 brd + dev eth0") != 0 ||
          Ip("-n " + h + " link set eth0 up") != 0 ||
          Ip("-n " + sw + " link set port" + number + " master " + bridge) != 0 ||
          Ip("-n " + sw + " link set port" + number + " up") != 0)
        return false;
    }
    return true;
  }

  static inline std::string skipReason_;
  static inline std::unique_ptr<Namespaces> namespaces_;
  static inline std::vector<std::unique_ptr<Probe>> probes_;
};

TEST_F(ThreeHosts, ABroadcastReachesEveryHostOnTheBridgeIncludingTheSenderOnce) {
  Host(1).Command("send 4132 * hello-from-1");
  const std::string line = "got\t4132\thost1\t*\thello-from-1";
  for (int host = 1; host <= 3; ++host)
    EXPECT_TRUE(Host(host).WaitForLine(line)) << "host" << host;
  Host(1).Drain(300ms);
  EXPECT_EQ(Host(1).Count(line), 1) << "the sender hears its broadcast once";
  Host(4).Drain(300ms);
  EXPECT_EQ(Host(4).Count("hello-from-1"), 0) << "a host outside the bridge hears nothing";
}

TEST_F(ThreeHosts, APacketToOneComputerReachesThatHostOnly) {
  // host2 is heard from once; host1 then knows where it is.
  Host(2).Command("send 4138 * host2-was-here");
  ASSERT_TRUE(Host(1).WaitForLine("host2-was-here"));
  Host(1).Command("send 4133 host2 only-for-2");
  Host(1).Command("send 4133 HOST2 only-for-2-upper");
  ASSERT_TRUE(Host(2).WaitForLine("got\t4133\thost1\thost2\tonly-for-2"));
  ASSERT_TRUE(Host(2).WaitForLine("only-for-2-upper"));
  for (int host : {1, 3, 4}) {
    Host(host).Drain(300ms);
    EXPECT_EQ(Host(host).Count("only-for-2"), 0) << "host" << host;
  }
}

TEST_F(ThreeHosts, APacketToAnUnknownComputerIsLost) {
  // host4 is outside the bridge: never heard, not resolvable.
  Host(1).Command("send 4148 host4 lost");
  for (int host = 1; host <= 4; ++host) {
    Host(host).Drain(300ms);
    EXPECT_EQ(Host(host).Count("\tlost"), 0) << "host" << host;
  }
}

}  // namespace
}  // namespace ipc
