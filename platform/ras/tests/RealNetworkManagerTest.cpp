// The NetworkManager driver against the real NetworkManager, run by the test in a network
// and mount namespace of its own: a veth pair that exists only there, /run, /sys and
// NetworkManager's state folder private to it, keyfile profiles and a private system bus
// in the test's folder. Nothing leaves the namespace. Needs root and the package
// network-manager; skipped with a message where NetworkManager cannot start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "platform/ras/DialFailureText.h"
#include "platform/ras/tests/NetworkManagerMock.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/ras/tests/ReadmeExamples.h"

namespace platform::ras {
namespace {

using testing::kFullDial;
using testing::NetworkManagerMock;
using testing::NotifierLog;
using testing::States;

constexpr const char* kNetworkManager = "/usr/sbin/NetworkManager";
constexpr const char* kUnshare = "/usr/bin/unshare";
constexpr const char* kNmcli = "/usr/bin/nmcli";

// A profile on the namespace's veth0: a fixed address, which activates, or DHCP with no
// server on the other end, which fails after its timeout.
std::string Profile(const std::string& id, const std::string& uuid, const std::string& ipv4) {
  return "[connection]\nid=" + id + "\nuuid=" + uuid +
         "\ntype=ethernet\ninterface-name=veth0\nautoconnect=false\n[ipv4]\n" + ipv4 +
         "[ipv6]\nmethod=disabled\n";
}

class RealNetworkManagerTest : public testing::LineFixture {
 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "needs root for a network namespace";
    for (const char* program : {kNetworkManager, kUnshare, kNmcli, testing::kDbusDaemon}) {
      if (access(program, X_OK) != 0)
        GTEST_SKIP() << program << " is not installed (packages network-manager, dbus-daemon)";
    }
    const auto blocks = testing::ReadmeIniBlocks("Driver=networkmanager");
    ASSERT_FALSE(blocks.empty());
    LineFixture::SetUp();
    readmeEntry_ = blocks.front();
    name_ = readmeEntry_.substr(1, readmeEntry_.find(']') - 1);

    const auto profiles = dir_ / "profiles";
    std::filesystem::create_directory(profiles);
    std::ofstream(profiles / "Static.nmconnection") << Profile(
        "Static", "0c5d7a3e-1111-4c1e-9d7b-4b0a1d2c3e4f", "method=manual\naddress1=192.0.2.1/24\n");
    std::ofstream(profiles / "Dhcp.nmconnection")
        << Profile("Dhcp", "0c5d7a3e-2222-4c1e-9d7b-4b0a1d2c3e4f", "method=auto\ndhcp-timeout=3\n");
    for (const auto& file : std::filesystem::directory_iterator(profiles))
      std::filesystem::permissions(
          file.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(dir_ / "NetworkManager.conf")
        << "[main]\nplugins=keyfile\nauth-polkit=false\ndns=none\n"
           "[keyfile]\npath="
        << profiles.string() << "\nunmanaged-devices=*,except:interface-name:veth0\n";

    bus_.emplace(dir_, false);
    // NetworkManager uses udev only with a writable /sys in the first network namespace;
    // a read-only sysfs of its own namespace makes it take the veth at once.
    const std::string setup =
        "mount -t tmpfs tmpfs /run && mount -t tmpfs tmpfs /var/lib/NetworkManager && "
        "mount -t sysfs -o ro sysfs /sys && ip link set lo up && "
        "ip link add veth0 type veth peer name veth1 && ip link set veth1 up && "
        "exec " +
        std::string(kNetworkManager) +
        " --no-daemon --config=" + (dir_ / "NetworkManager.conf").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "NetworkManager.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Without --fork unshare becomes the shell and then NetworkManager: the pid we hold
    // is NetworkManager's, and its namespace (veth pair, mounts) goes when it ends.
    networkManager_.emplace(std::vector<std::string>{kUnshare, "--net", "--mount", "--propagation",
                                                     "private", "/bin/sh", "-c", setup},
                            &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (!WaitForDevice()) {
      std::ifstream log(dir_ / "NetworkManager.log");
      std::string line, last;
      while (std::getline(log, line))
        last = line;
      GTEST_SKIP() << "NetworkManager did not start in a namespace of its own: " << last;
    }
  }

  void TearDown() override {
    if (!networkManager_)
      return;
    LineFixture::TearDown();
    networkManager_.reset();
    bus_.reset();
  }

  // Until NetworkManager manages veth0 (disconnected, ready to activate).
  bool WaitForDevice() {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (RunQuietly({kNmcli, "-g", "GENERAL.STATE", "device", "show", "veth0"}) == 0 &&
          nmcliOut_.rfind("30", 0) == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // Runs an nmcli command; its exit status, its output in nmcliOut_.
  int RunQuietly(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (auto& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto out = dir_ / "nmcli.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      waitpid(child, &status, 0);
      status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream file(out);
    nmcliOut_.assign(std::istreambuf_iterator<char>(file), {});
    return status;
  }

  std::string ActiveProfiles() {
    RunQuietly({kNmcli, "-g", "NAME", "connection", "show", "--active"});
    return nmcliOut_;
  }

  void UseProfile(const std::string& id) {
    WritePhoneBook(testing::WithValue(readmeEntry_, "Connection", id));
  }

  HRASCONN Dial() { return LineFixture::Dial(name_); }

  std::string readmeEntry_;
  std::string name_;
  std::string nmcliOut_;
  std::optional<NetworkManagerMock> bus_;
  std::optional<testing::Child> networkManager_;
};

TEST_F(RealNetworkManagerTest, ActivatesWithEveryStateInOrderAndHangsUp) {
  UseProfile("Static");
  const HRASCONN handle = Dial();
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  EXPECT_EQ(States(events), kFullDial);
  EXPECT_EQ(events.back().error, 0u);
  EXPECT_EQ(ActiveProfiles(), "Static\n");
  ASSERT_EQ(Connections().size(), 1u);
  EXPECT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  EXPECT_EQ(ActiveProfiles(), "");
  EXPECT_TRUE(Connections().empty());
}

TEST_F(RealNetworkManagerTest, AFailedActivationGivesTheDevicesReason) {
  UseProfile("Dhcp");
  Dial();
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  // NetworkManager's device reason 5: no IP configuration in the DHCP timeout.
  EXPECT_EQ(events.back().error, 720u);
  PhoneBookEntry entry;
  entry.name = name_;
  entry.values = {{"Driver", "networkmanager"}};
  EXPECT_NE(DialFailureText(entry).find("device reason 5"), std::string::npos)
      << DialFailureText(entry);
}

TEST_F(RealNetworkManagerTest, AProfileBroughtUpWithNmcliIsListedAndHungUp) {
  UseProfile("Static");
  ASSERT_EQ(RunQuietly({kNmcli, "connection", "up", "Static"}), 0);
  const auto connections = Connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(std::string(connections[0].szEntryName), name_);
  EXPECT_EQ(RasHangUpA(connections[0].hrasconn), ERROR_SUCCESS);
  EXPECT_EQ(ActiveProfiles(), "");
}

}  // namespace
}  // namespace platform::ras
