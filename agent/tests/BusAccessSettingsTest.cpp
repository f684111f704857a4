// The bus's access rules as a settings file gives them: a secret or a secret file, and
// the hosts heard. A rule that is set but unusable must close the bus, never open it.
#include "agent/BusAccessSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cipher/PasswordCipher.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary directory. Write puts a file there with a given mode, and
// Settings builds a settings file whose [Bus] section holds the given lines.
class BusAccessSettingsTest : public ::testing::Test {
 protected:
  // The ofstream temporary is destroyed at the end of its statement, so the text is flushed before
  // the mode changes. That is why modes without owner_write, such as owner_read alone, still leave
  // the text in place.
  std::string Write(const std::string& name, const std::string& text, fs::perms perms) {
    const fs::path file = dir_.path() / name;
    std::ofstream(file) << text;
    fs::permissions(file, perms);
    return file.string();
  }
  // The settings file is owner-only, so no notice about readers appears unless a test widens the
  // mode itself, as the every-user test does.
  std::string Settings(const std::string& bus) {
    return Write("nimbrel.ini", "[Configuration]\nAsServer=1\n[Bus]\n" + bus, kOwnerOnly);
  }

  static constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
  platform::ras::testing::TemporaryDirectory dir_;
};

// Both a [Bus] section holding only Scope and a settings file that does not exist leave the bus
// unsigned. For the first, there is also no host list and no notice.
TEST_F(BusAccessSettingsTest, WithoutBusRulesTheBusStaysAsItWas) {
  const TBusAccessSettings loaded = LoadBusAccess(Settings("Scope=lan\n"));
  EXPECT_FALSE(loaded.Access.Signed());
  EXPECT_FALSE(loaded.Access.AllowedHosts);
  EXPECT_TRUE(loaded.Notices.empty());
  EXPECT_FALSE(LoadBusAccess((dir_.path() / "missing.ini").string()).Access.Signed());
}

TEST_F(BusAccessSettingsTest, AnEncipheredSecretAndASecretFileGiveTheSameKey) {
  const TBusAccessSettings inFile =
      LoadBusAccess(Settings("Secret=" + cipher::CipherPassword("lan secret", false) + "\n"));
  // The message is streamed only when the assertion fails, that is when Notices is non-empty, so
  // Notices[0] exists.
  ASSERT_TRUE(inFile.Notices.empty()) << inFile.Notices[0];
  EXPECT_EQ(inFile.Access.Key, platform::DeriveBusKey("lan secret"));

  const std::string secretFile = Write("secret", "lan secret\n", fs::perms::owner_read);
  const TBusAccessSettings fromFile = LoadBusAccess(
      Settings("SecretFile=" + secretFile + "\nAllowedHosts=192.168.1.0/24, 10.0.0.7\n"));
  ASSERT_TRUE(fromFile.Notices.empty()) << fromFile.Notices[0];
  EXPECT_EQ(fromFile.Access.Key, inFile.Access.Key);
  ASSERT_TRUE(fromFile.Access.AllowedHosts);
  EXPECT_EQ(fromFile.Access.AllowedHosts->size(), 2u);
}

// PrintTo prints only the name, so gtest reports the case by name.
struct UnusableCase {
  const char* name;
  const char* bus;         // "FILE" stands for the secret file's path
  const char* secretText;  // null: no secret file
  fs::perms secretPerms;
  const char* noticeHas;
  friend void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }
};

class UnusableRule : public BusAccessSettingsTest,
                     public ::testing::WithParamInterface<UnusableCase> {};

// When a secret file is written, the first "FILE" in bus, 4 characters long, is replaced by its
// path. Each case must give exactly one notice holding noticeHas. It must also sign with a key
// other than the one derived from secretText, or from "" when there is none, and keep a present
// but empty host list.
TEST_P(UnusableRule, ClosesTheBusAndSaysWhy) {
  const UnusableCase& c = GetParam();
  std::string bus = c.bus;
  if (c.secretText) {
    const std::string file = Write("secret", c.secretText, c.secretPerms);
    bus.replace(bus.find("FILE"), 4, file);
  }
  const TBusAccessSettings loaded = LoadBusAccess(Settings(bus));
  ASSERT_EQ(loaded.Notices.size(), 1u);
  EXPECT_NE(loaded.Notices[0].find(c.noticeHas), std::string::npos) << loaded.Notices[0];
  // Signed with a key no other copy has, and no other host heard.
  EXPECT_TRUE(loaded.Access.Signed());
  EXPECT_NE(loaded.Access.Key, platform::DeriveBusKey(c.secretText ? c.secretText : ""));
  ASSERT_TRUE(loaded.Access.AllowedHosts);
  EXPECT_TRUE(loaded.Access.AllowedHosts->empty());
}

// Adds group_read only; others have no access, yet the SecretFileOthersCanRead case still expects
// the file to be refused.
constexpr fs::perms kReadable = fs::perms::owner_read | fs::perms::group_read;

INSTANTIATE_TEST_SUITE_P(
    Rules, UnusableRule,
    ::testing::Values(UnusableCase{"DamagedSecret", "Secret=not-enciphered!\n", nullptr,
                                   fs::perms::none, "Secret"},
                      UnusableCase{"SecretFileOthersCanRead", "SecretFile=FILE\n", "s3cret",
                                   kReadable, "others may read it"},
                      UnusableCase{"EmptySecretFile", "SecretFile=FILE\n", "\n",
                                   fs::perms::owner_read, "empty"},
                      UnusableCase{"MissingSecretFile", "SecretFile=/nonexistent/secret\n", nullptr,
                                   fs::perms::none, "/nonexistent/secret"},
                      UnusableCase{"BadHost", "AllowedHosts=10.0.0.0/8, server.lan\n", nullptr,
                                   fs::perms::none, "\"server.lan\""}),
    platform::testing::CaseName());

// Adding others_read to the settings file that holds the enciphered secret gives one notice
// mentioning "every user", but the key is still derived from the secret.
TEST_F(BusAccessSettingsTest, ASecretInAFileEveryoneMayReadIsUsedWithAWarning) {
  const std::string settings = Settings("Secret=" + cipher::CipherPassword("lan secret", false));
  fs::permissions(settings, fs::perms::others_read, fs::perm_options::add);
  const TBusAccessSettings loaded = LoadBusAccess(settings);
  ASSERT_EQ(loaded.Notices.size(), 1u);
  EXPECT_NE(loaded.Notices[0].find("every user"), std::string::npos) << loaded.Notices[0];
  EXPECT_EQ(loaded.Access.Key, platform::DeriveBusKey("lan secret"));
}

// One byte over kMaxSecretBytes is refused with "longer than", and so is a directory. A symbolic
// link is refused even though its target, read directly, gives "s3cret".
TEST_F(BusAccessSettingsTest, ASecretFileIsBoundedAndMustBeARegularFile) {
  std::string error;
  const std::string large =
      Write("large", std::string(kMaxSecretBytes + 1, 'x'), fs::perms::owner_read);
  EXPECT_FALSE(ReadSecretFile(large, error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
  EXPECT_FALSE(ReadSecretFile(dir_.path().string(), error));
  const std::string link = (dir_.path() / "link").string();
  const std::string target = Write("target", "s3cret", fs::perms::owner_read);
  fs::create_symlink(target, link);
  EXPECT_FALSE(ReadSecretFile(link, error));  // what is checked must be what is read
  EXPECT_EQ(ReadSecretFile(target, error), "s3cret");
}

}  // namespace
}  // namespace agent
