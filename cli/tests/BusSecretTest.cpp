// nimbrelctl on a LAN that shares a bus secret: the commands that send sign with the
// secret from --secret-file or NIMBREL_BUS_SECRET_FILE, a keyed listener hears only
// signed notifications, and a secret file that cannot be used stops the command before
// anything goes out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/StatusCommand.h"
#include "platform/tests/FileText.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

class BusSecret : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("nimbrelctl-secret-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    secret_ = dir_ / "bus.secret";
    std::ofstream(secret_) << "shared by the LAN\n";
    fs::permissions(secret_, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static int Run(const std::string& line) {
    const int status = std::system(("NIMBREL_BUS=loopback " + line).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  fs::path secret_;
  const std::string program_ = NIMBRELCTL_PATH;
  const std::string mailbox_ = "CLISECRET" + std::to_string(::getpid());
};

TEST_F(BusSecret, AKeyedListenerHearsOnlyWhatIsSignedWithTheSecret) {
  const fs::path output = dir_ / "listen.out";
  const fs::path errors = dir_ / "listen.err";
  std::atomic<bool> done = false;
  std::thread listener([&] {
    Run(program_ + " listen --count 1 --timeout 60 --mailbox " + mailbox_ + " --secret-file " +
        secret_.string() + " > " + output.string() + " 2> " + errors.string());
    done = true;
  });
  // The listener may not have bound its mailbox yet: send both kinds until it has heard one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    Run(program_ + " send 4138 unsigned --mailbox " + mailbox_ + " > /dev/null 2>&1");
    Run("NIMBREL_BUS_SECRET_FILE=" + secret_.string() + " " + program_ +
        " send 4138 signed --mailbox " + mailbox_ + " > /dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  listener.join();
  const std::string line = platform::testing::ReadFileText(output);
  EXPECT_NE(line.find("\tsigned\n"), std::string::npos) << line;
  EXPECT_EQ(line.find("unsigned"), std::string::npos) << line;
}

TEST_F(BusSecret, ASecretFileOthersCanReadStopsTheCommandBeforeItSends) {
  fs::permissions(secret_, fs::perms::group_read, fs::perm_options::add);
  const fs::path errors = dir_ / "send.err";
  EXPECT_EQ(Run(program_ + " send 4138 x --mailbox " + mailbox_ + " --secret-file " +
                secret_.string() + " 2> " + errors.string()),
            1);
  EXPECT_NE(platform::testing::ReadFileText(errors).find("others may read it"), std::string::npos);
  EXPECT_EQ(Run(program_ + " connect --timeout 1 --mailbox " + mailbox_ + " --secret-file " +
                (dir_ / "missing").string() + " > /dev/null 2> " + errors.string()),
            1);
  // Where a copy runs on this machine, connect asks it and needs no secret; elsewhere the
  // missing file is named.
  const std::string said = platform::testing::ReadFileText(errors);
  EXPECT_TRUE(said.find("missing") != std::string::npos || said.find("copy") != std::string::npos)
      << said;
}

TEST(RefusalCountsJson, GivesAnObjectOfNumbersOrNothing) {
  EXPECT_EQ(RefusalCountsJson("host=0 untagged=12 replayed=1"),
            ",\"refused\":{\"host\":0,\"untagged\":12,\"replayed\":1}");
  EXPECT_EQ(RefusalCountsJson(""), "");
  EXPECT_EQ(RefusalCountsJson("host=0 untagged=x"), "");
  EXPECT_EQ(RefusalCountsJson("=3"), "");
  EXPECT_EQ(RefusalCountsJson("a\"b=3"), ",\"refused\":{\"a\\\"b\":3}");
}

}  // namespace
}  // namespace cli
