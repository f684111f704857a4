/*
 * Runs the registry helpers against a temporary directory, one per process, which SetUp installs
 * as the registry store and TearDown detaches and deletes. The tests check how a leading root name
 * picks the root. A path with an unknown root name, or with none, falls to the current-user root.
 * They also check how ReadRegistryString turns values of other types into text.
 */
#include "base/RegistryRoutines.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace base {
namespace {

class RegistryRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running in parallel from sharing one folder.
    directory_ = std::filesystem::temp_directory_path() /
                 ("nimbrel-regroutines-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory_);
    platform::SetRegistryDirectory(directory_);
  }
  void TearDown() override {
    // The store is detached first, then its folder is removed.
    platform::SetRegistryDirectory({});
    std::filesystem::remove_all(directory_);
  }
  std::filesystem::path directory_;
};

TEST_F(RegistryRoutinesTest, RootNamesSelectTheRootAndOthersUseTheDefault) {
  ASSERT_TRUE(WriteRegistryString("HKEY_LOCAL_MACHINE\\Software\\Nimbrel", "Where", "machine"));
  ASSERT_TRUE(WriteRegistryString("Software\\Nimbrel", "Where", "user"));
  EXPECT_EQ(ReadRegistryString("HKEY_LOCAL_MACHINE\\Software\\Nimbrel", "Where"), "machine");
  EXPECT_EQ(ReadRegistryString("Software\\Nimbrel", "Where"), "user");
  EXPECT_EQ(ReadRegistryString("HKEY_CURRENT_USER\\Software\\Nimbrel", "Where"), "user");
  // Not a root name: the default root, below it the rest of the path.
  EXPECT_EQ(ReadRegistryString("HKEY_NOWHERE\\Software\\Nimbrel", "Where"), "user");
  EXPECT_TRUE(OpenRegistryPath("HKEY_LOCAL_MACHINE\\Software", false).has_value());
  EXPECT_EQ(OpenRegistryPath("HKEY_LOCAL_MACHINE\\Software", false)->Root(),
            platform::RegRoot::LocalMachine);
}

// The int 0x4241 is read back from its bytes, low byte first, and its zero high bytes end the
// text, giving "AB". The byte value stops at its zero, giving "hi". A missing value or key reads
// as empty, and opening an absent key without create gives no key.
TEST_F(RegistryRoutinesTest, ReadsAnyValueCutAtTheFirstZero) {
  auto key = OpenRegistryPath("Software\\Values", true);
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->WriteValue("Number", std::int32_t{0x4241}));
  ASSERT_TRUE(key->WriteValue("Bytes", std::vector<std::uint8_t>{'h', 'i', 0, 'x'}));
  EXPECT_EQ(ReadRegistryString("Software\\Values", "Number"), "AB");
  EXPECT_EQ(ReadRegistryString("Software\\Values", "Bytes"), "hi");
  EXPECT_EQ(ReadRegistryString("Software\\Values", "Missing"), "");
  EXPECT_EQ(ReadRegistryString("Software\\Absent", "Number"), "");
  EXPECT_FALSE(OpenRegistryPath("Software\\Absent", false).has_value());
}

}  // namespace
}  // namespace base
