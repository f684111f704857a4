#include "agent/AgentPaths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace agent
