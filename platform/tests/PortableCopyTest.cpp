#include "platform/PortableCopy.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder in which each case lays out a copy of the program: a build tree, an
// unpacked folder, or a prefix as `cmake --install` fills it.
class PortableCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nimbrel-layout-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  // Creates the file at `relative` below the scratch folder; its absolute path.
  std::string Touch(const std::string& relative) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
  }

  fs::path root_;
};

TEST_F(PortableCopyTest, AnInstalledCopyNeverKeepsItsFilesBesideItself) {
  // The folder is writable (always so for root): only the marker tells the copy apart.
  const std::string program = Touch("usr/bin/nimbrel");
  Touch(std::string("usr/") + kInstalledCopyMarker);
  EXPECT_TRUE(IsInstalledCopy(program));
  EXPECT_FALSE(KeepsFilesBesideItself(program));
}

TEST_F(PortableCopyTest, ABuildTreeOrUnpackedCopyKeepsItsFilesBesideItself) {
  for (const char* relative :
       {"build/app/nimbrel", "nimbrel-0.1/nimbrel", "opt/x/bin/nimbrelctl"}) {
    const std::string program = Touch(relative);
    EXPECT_FALSE(IsInstalledCopy(program)) << relative;
    EXPECT_TRUE(KeepsFilesBesideItself(program)) << relative;
  }
}

TEST_F(PortableCopyTest, ShippedDataLiesInThePrefixsDataFolderOnlyForAnInstalledCopy) {
  const std::string installed = Touch("usr/bin/nimbrel");
  Touch(std::string("usr/") + kInstalledCopyMarker);
  EXPECT_EQ(ShippedDataFolder(installed), (root_ / "usr/share/nimbrel").string());
  const std::string unpacked = Touch("opt/nimbrel-0.1/nimbrel");
  EXPECT_EQ(ShippedDataFolder(unpacked), (root_ / "opt/nimbrel-0.1").string());
}

TEST_F(PortableCopyTest, AMarkerThatIsNoFileDoesNotMakeACopyInstalled) {
  const std::string program = Touch("usr/bin/nimbrel");
  fs::create_directories(root_ / "usr" / kInstalledCopyMarker);
  EXPECT_FALSE(IsInstalledCopy(program));
}

TEST_F(PortableCopyTest, AnUnpackedCopyInAFolderItCannotWriteUsesTheXdgFolders) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root may write to any folder";
  const std::string program = Touch("opt/nimbrel/nimbrel");
  fs::permissions(root_ / "opt" / "nimbrel", fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_FALSE(KeepsFilesBesideItself(program));
}

}  // namespace
}  // namespace platform
