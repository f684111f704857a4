/*
 * Checks how agent settings are saved to and loaded from an INI file in a fresh temporary
 * directory. Tests go through SaveAgentSettings and LoadAgentSettings, then inspect the raw keys
 * with TIniFile. The fixture's Load gives the loader a callback that records each role it is asked
 * about and reports a phone-book size only for the server role. That lets tests see which role was
 * queried and how a stored entry position is checked against the book. Parameterised suites cover
 * StartDay clamping, the defaults of the desktop keys, and the tightening of file modes when a
 * password is read.
 */
#include "agent/AgentSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/Exceptions.h"
#include "base/IniFile.h"
#include "cipher/PasswordCipher.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

namespace agent {
namespace {

using platform::ras::testing::TemporaryDirectory;

class SettingsFileTest : public ::testing::Test {
 protected:
  // Loads as a window would whose server role lists `entries` phone-book entries.
  TLoadedSettings Load(int entries = 3) {
    // Cleared first so roles_ holds only the roles asked during this one call, even when a test
    // loads several times.
    roles_.clear();
    // The callback captures `entries` by reference, which is only safe because the loader calls it
    // before Load returns.
    return LoadAgentSettings(path_, [&](bool asServer) {
      roles_.push_back(asServer);
      return asServer ? entries : 0;
    });
  }

  // Binary mode writes the text byte for byte; the temporary stream is flushed and closed at the
  // end of the statement, before any later load.
  void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  std::string Value(const std::string& key) const {
    // The "<missing>" default tells an absent key apart from one stored as an empty string.
    return base::TIniFile(path_).ReadString(kSettingsSection, key, "<missing>");
  }

  TemporaryDirectory dir_;
  // Members are built in declaration order, so this must stay below dir_ or it would read a
  // directory not yet created.
  std::string path_ = (dir_.path() / "nimbrel.ini").string();
  std::vector<bool> roles_;
};

TEST_F(SettingsFileTest, FirstStartIsAClientWithNoEntryAndStartDayOne) {
  const TLoadedSettings loaded = Load();
  EXPECT_FALSE(loaded.Settings.AsServer);
  EXPECT_EQ(loaded.Settings.Entry, -1);
  EXPECT_EQ(loaded.Settings.UserName, "");
  EXPECT_EQ(loaded.Settings.Password, "");
  EXPECT_EQ(loaded.Settings.StartDay, 1);
  EXPECT_FALSE(loaded.PasswordError);
  EXPECT_FALSE(loaded.Unreadable);
  // With no file the loader asks about the client role only, exactly once.
  EXPECT_EQ(roles_, std::vector<bool>{false});
}

TEST_F(SettingsFileTest, ServerSettingsComeBackAsSaved) {
  SaveAgentSettings(path_, {true, 2, "ann", "s3cret", 21});
  const TLoadedSettings loaded = Load();
  EXPECT_TRUE(loaded.Settings.AsServer);
  EXPECT_EQ(loaded.Settings.Entry, 2);
  EXPECT_EQ(loaded.Settings.UserName, "ann");
  EXPECT_EQ(loaded.Settings.Password, "s3cret");
  EXPECT_EQ(loaded.Settings.StartDay, 21);
  EXPECT_EQ(roles_, std::vector<bool>{true});
  EXPECT_EQ(Value("AsServer"), "1");
  // The password is written enciphered, never as the plain text.
  EXPECT_NE(Value("Password"), "s3cret");
}

TEST_F(SettingsFileTest, ClosedClientKeepsTheStoredCredentialsButForgetsTheEntry) {
  SaveAgentSettings(path_, {true, 1, "ann", "s3cret", 21});
  const std::string storedPassword = Value("Password");
  // Saving as a client with blank credentials writes Entry as -1 but leaves the stored user name
  // and password untouched.
  SaveAgentSettings(path_, {false, -1, "", "", 21});
  EXPECT_EQ(Value("AsServer"), "0");
  EXPECT_EQ(Value("Entry"), "-1");
  EXPECT_EQ(Value("UserName"), "ann");
  EXPECT_EQ(Value("Password"), storedPassword);

  // Back to server: no entry is selected, so the credentials are not loaded.
  base::TIniFile(path_).WriteBool(kSettingsSection, "AsServer", true);
  const TLoadedSettings loaded = Load();
  EXPECT_TRUE(loaded.Settings.AsServer);
  EXPECT_EQ(loaded.Settings.Entry, -1);
  EXPECT_EQ(loaded.Settings.UserName, "");
  EXPECT_EQ(loaded.Settings.Password, "");
}

TEST_F(SettingsFileTest, EntryIsAPositionAndOnlyAServerReadsIt) {
  // Entry is a zero-based position kept only while it is below the book size: position 1 survives
  // 3 or 2 entries but not 1.
  WriteFile("[Configuration]\nAsServer=1\nEntry=1\nUserName=ann\nPassword=" +
            cipher::CipherPassword("pw", false) + "\n");
  EXPECT_EQ(Load(3).Settings.Entry, 1);
  EXPECT_EQ(Load(2).Settings.Entry, 1);
  // A phone book that shrank below the stored position selects nothing.
  EXPECT_EQ(Load(1).Settings.Entry, -1);
  // Once the entry is dropped, the credentials are not loaded either.
  EXPECT_EQ(Load(1).Settings.UserName, "");

  base::TIniFile(path_).WriteBool(kSettingsSection, "AsServer", false);
  // A client never reads Entry, whatever the file holds.
  EXPECT_EQ(Load(3).Settings.Entry, -1);
}

TEST_F(SettingsFileTest, EmptyPasswordIsStoredEnciphered) {
  SaveAgentSettings(path_, {true, 0, "ann", "", 1});
  // Even an empty password turns into a 12-character value, so an empty Password key is not how an
  // empty password is stored.
  EXPECT_EQ(Value("Password").size(), 12u);
  EXPECT_EQ(Load().Settings.Password, "");
}

struct StartDayCase {
  const char* stored;
  int startDay;
  // Lets gtest show a failing case by its stored text.
  friend void PrintTo(const StartDayCase& c, std::ostream* os) { *os << '"' << c.stored << '"'; }
};

class StartDayTest : public SettingsFileTest, public ::testing::WithParamInterface<StartDayCase> {};

TEST_P(StartDayTest, IsReadIntoTheMonth) {
  WriteFile(std::string("[Configuration]\nStartDay=") + GetParam().stored + "\n");
  EXPECT_EQ(Load().Settings.StartDay, GetParam().startDay);
}

// Values below 1, non-numbers and an empty value become 1, while anything above 31 is clamped to
// 31.
INSTANTIATE_TEST_SUITE_P(Cases, StartDayTest,
                         ::testing::Values(StartDayCase{"21", 21}, StartDayCase{"31", 31},
                                           StartDayCase{"0", 1}, StartDayCase{"-5", 1},
                                           StartDayCase{"32", 31}, StartDayCase{"400", 31},
                                           StartDayCase{"x", 1}, StartDayCase{"", 1}));

TEST_F(SettingsFileTest, DamagedPasswordIsReportedAfterTheRestIsRead) {
  // Each damaged value must set PasswordError while Entry, UserName and StartDay are still read
  // from the same file.
  for (const char* password : {"", "not base64!", "QUJD"}) {
    WriteFile(std::string("[Configuration]\nAsServer=1\nEntry=0\nUserName=ann\nPassword=") +
              password + "\nStartDay=21\n");
    const TLoadedSettings loaded = Load();
    ASSERT_TRUE(loaded.PasswordError) << password;
    // PasswordError holds an exception pointer, so it is rethrown to check the exception's type.
    EXPECT_THROW(std::rethrow_exception(loaded.PasswordError), base::ECipherError);
    EXPECT_EQ(loaded.Settings.Entry, 0);
    EXPECT_EQ(loaded.Settings.UserName, "ann");
    EXPECT_EQ(loaded.Settings.Password, "");
    EXPECT_EQ(loaded.Settings.StartDay, 21);
  }
}

TEST_F(SettingsFileTest, FileIsCreatedForItsOwnerOnlyAndKeepsOtherKeys) {
  SaveAgentSettings(path_, {true, 0, "ann", "pw", 5});
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // A newly created file gets owner read and write only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A section the agent does not know about must survive a later save.
  base::TIniFile(path_).WriteString("Bus", "Scope", "lan");
  SaveAgentSettings(path_, {false, -1, "", "", 5});
  EXPECT_EQ(base::TIniFile(path_).ReadString("Bus", "Scope", ""), "lan");
}

// The desktop keys live in a section of their own, which older copies skip; they write
// the keys they know and keep the rest, so both kinds of copy can share one file.
TEST_F(SettingsFileTest, DesktopKeysRoundTripInTheirOwnSectionBesideTheOldOnes) {
  // The brace list fills only the first five fields, so the desktop keys are set afterwards.
  TAgentSettings settings{true, 0, "ann", "pw", 5};
  settings.Autostart = true;
  settings.Notifications = false;
  SaveAgentSettings(path_, settings);
  const base::TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString(kDesktopSection, "Autostart", ""), "1");
  EXPECT_EQ(ini.ReadString(kDesktopSection, "Notifications", ""), "0");
  // The desktop keys must not leak into the older section.
  EXPECT_FALSE(ini.ValueExists(kSettingsSection, "Autostart"));
  EXPECT_FALSE(ini.ValueExists(kSettingsSection, "Notifications"));

  TLoadedSettings loaded = Load();
  EXPECT_TRUE(loaded.Settings.Autostart);
  EXPECT_FALSE(loaded.Settings.Notifications);
  EXPECT_EQ(loaded.Settings.StartDay, 5);

  // A copy that knows nothing of them rewrites only its own section.
  base::TIniFile(path_).WriteInteger(kSettingsSection, "StartDay", 9);
  loaded = Load();
  EXPECT_TRUE(loaded.Settings.Autostart);
  EXPECT_FALSE(loaded.Settings.Notifications);
}

struct DesktopKeysCase {
  const char* name;
  const char* file;
  bool autostart;
  bool notifications;
  friend void PrintTo(const DesktopKeysCase& c, std::ostream* os) { *os << c.name; }
};

class DesktopKeysTest : public SettingsFileTest,
                        public ::testing::WithParamInterface<DesktopKeysCase> {};

TEST_P(DesktopKeysTest, AreReadWithTheirDefaults) {
  WriteFile(GetParam().file);
  const TLoadedSettings loaded = Load();
  EXPECT_EQ(loaded.Settings.Autostart, GetParam().autostart);
  EXPECT_EQ(loaded.Settings.Notifications, GetParam().notifications);
}

// Defaults are Autostart off and Notifications on; a bad value, or one in the wrong section, falls
// back to them.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopKeysTest,
    ::testing::Values(
        DesktopKeysCase{"NoFile", "", false, true},
        DesktopKeysCase{"OlderFile", "[Configuration]\nAsServer=0\nStartDay=3\n", false, true},
        DesktopKeysCase{"Both", "[Desktop]\nAutostart=1\nNotifications=0\n", true, false},
        DesktopKeysCase{"InTheWrongSection", "[Configuration]\nAutostart=1\nNotifications=0\n",
                        false, true},
        DesktopKeysCase{"NotANumber", "[Desktop]\nAutostart=on\nNotifications=off\n", false, true}),
    platform::testing::CaseName());

TEST_F(SettingsFileTest, FolderOfANewFileIsCreated) {
  const std::string nested = (dir_.path() / "config" / "nimbrel" / "nimbrel.ini").string();
  // Every missing folder on the way to a new file is created before writing.
  SaveAgentSettings(nested, {false, -1, "", "", 3});
  EXPECT_EQ(base::TIniFile(nested).ReadInteger(kSettingsSection, "StartDay", 0), 3);
}

TEST_F(SettingsFileTest, UnwritableFileRaisesWithItsName) {
  // A plain file where the settings folder should be: no write can succeed, not even as root.
  std::ofstream(dir_.path() / "blocked") << "";
  const std::string blocked = (dir_.path() / "blocked" / "nimbrel.ini").string();
  try {
    SaveAgentSettings(blocked, {true, 0, "ann", "pw", 5});
    ADD_FAILURE() << "no exception";
  } catch (const base::EIniFileException& e) {
    // The message carries the full path and the system's reason after a colon.
    EXPECT_EQ(e.Message(), "Unable to write to " + blocked + ": Not a directory");
  }
}

}  // namespace
}  // namespace agent

namespace agent {
namespace {

TEST_F(SettingsFileTest, AnUnreadableFileIsToldAtStartWithItsNameAndReason) {
  // A folder where the file should be cannot be read, not even by root.
  std::filesystem::create_directory(path_);
  const TLoadedSettings loaded = Load();
  // An unreadable file leaves the defaults in place, so the agent starts as a client.
  EXPECT_FALSE(loaded.Settings.AsServer);
  EXPECT_TRUE(loaded.Unreadable);
  // Exactly one notice is raised, naming the path and the reason.
  ASSERT_EQ(loaded.Notices.size(), 1u);
  EXPECT_NE(loaded.Notices[0].find(path_ + " cannot be read: Is a directory"), std::string::npos)
      << loaded.Notices[0];
}

struct ModeCase {
  const char* name;
  const char* settings;
  mode_t before;
  mode_t after;
  bool told;
  friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsModeTest : public SettingsFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SettingsModeTest, AFileHoldingAPasswordIsMadeOwnerOnlyAndTheUserToldOnce) {
  const ModeCase& c = GetParam();
  WriteFile(c.settings);
  ::chmod(path_.c_str(), c.before);
  TLoadedSettings loaded = Load();
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, c.after);
  // A notice appears only when the mode actually had to change.
  EXPECT_EQ(loaded.Notices.size(), c.told ? 1u : 0u);
  if (c.told) {
    EXPECT_NE(loaded.Notices[0].find(path_), std::string::npos);
  }
  // Once is enough: the next start finds nothing to say.
  EXPECT_TRUE(Load().Notices.empty());
}

// Kept at namespace scope because ModeCase stores only c_str() pointers, which must stay valid for
// every test run. It is defined above the instantiation, so it is built before the values that
// point into it.
const std::string kServerWithPassword =
    "[Configuration]\nAsServer=1\nEntry=0\nUserName=ann\nPassword=" +
    cipher::CipherPassword("pw", false) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Agent, SettingsModeTest,
    ::testing::Values(
        ModeCase{"ReadableByAllIsTightened", kServerWithPassword.c_str(), 0644, 0600, true},
        ModeCase{"GroupWritableIsTightened", kServerWithPassword.c_str(), 0660, 0600, true},
        ModeCase{"OwnerOnlyStaysSilent", kServerWithPassword.c_str(), 0600, 0600, false},
        ModeCase{"NoPasswordKeepsItsMode", "[Configuration]\nAsServer=1\nEntry=0\n", 0644, 0644,
                 false},
        ModeCase{"AClientsPasswordIsNotReadSoNotTouched",
                 "[Configuration]\nAsServer=0\nPassword=x\n", 0644, 0644, false}),
    platform::testing::CaseName());

}  // namespace
}  // namespace agent
