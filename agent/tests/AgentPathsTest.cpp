#include "agent/AgentPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "agent/ControlChannel.h"
#include "platform/PortableCopy.h"
#include "platform/ras/tests/RasTestSupport.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using platform::ras::testing::TemporaryDirectory;

// A fake prefix with the program in bin/; the XDG folders point into the scratch folder.
class AgentPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "prefix" / "bin");
    std::ofstream(program_) << "x";
    setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
  }

  void Install() {
    const fs::path marker = dir_.path() / "prefix" / platform::kInstalledCopyMarker;
    fs::create_directories(marker.parent_path());
    std::ofstream(marker) << "[Desktop Entry]\n";
  }

  TemporaryDirectory dir_;
  std::string program_ = (dir_.path() / "prefix" / "bin" / "nimbrel").string();
};

TEST_F(AgentPathsTest, AnUnpackedCopyKeepsSettingsAndLogsBesideItself) {
  EXPECT_EQ(SettingsFileNameFor(program_), program_ + ".ini");
  EXPECT_EQ(LogDirectoryFor(program_), (dir_.path() / "prefix" / "bin").string() + "/");
}

TEST_F(AgentPathsTest, AnInstalledCopyUsesTheXdgFoldersThoughItsFolderIsWritable) {
  Install();
  EXPECT_EQ(SettingsFileNameFor(program_), (dir_.path() / "config/nimbrel/nimbrel.ini").string());
  EXPECT_EQ(LogDirectoryFor(program_), (dir_.path() / "data/nimbrel").string() + "/");
}

// The control socket lives with the lines, so a folder someone else made in the
// temporary directory moves both, and the copies and nimbrelctl still meet.
TEST(ControlSocketFolder, FollowsTheLinesPastAFolderSomeoneElseMade) {
  TemporaryDirectory dir;
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("NIMBREL_CONTROL_SOCKET");
  setenv("TMPDIR", dir.path().c_str(), 1);
  const fs::path taken = dir.path() / ("nimbrel-" + std::to_string(geteuid()));
  fs::create_directory(taken);
  chmod(taken.c_str(), 0777);
  EXPECT_EQ(ControlSocketPath(), taken.string() + "-1/control");
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace agent
