// The window on the user's desktop: the tray menu's "Start with the desktop" keeps an
// autostart entry in step with the settings file, and the line's changes are told in a
// desktop notification while the window is hidden.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "agent/AgentSettings.h"
#include "app/tests/AgentTestSupport.h"
#include "base/IniFile.h"
#include "ipc/LineReport.h"
#include "ipc/NotifyCodes.h"
#include "platform/XdgAutostart.h"
#include "platform/tests/DesktopFileValidator.h"
#include "platform/tests/FileText.h"
#include "platform/tests/ScopedVariable.h"
#include "platform/tests/TestNames.h"
#include "ui/LocalText.h"
#include "ui/Menus.h"
#include "ui/ShellNotify.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::testing::ReadFileText;
using testing::AgentLanTest;
using testing::ClientSettings;
using testing::ServerSettings;

// The program as an installed copy in a folder whose name needs quoting.
constexpr const char* kProgram = "/opt/my apps/nimbrel";

class DesktopTest : public AgentLanTest {
 protected:
  void SetUp() override {
    AgentLanTest::SetUp();
    // The user's own desktop session is never touched: the whole configuration home is
    // a folder of the test's (with a space, as a home folder may have).
    configHome_ = dir_ / "config home";
    configVariable_.emplace("XDG_CONFIG_HOME", configHome_.string());
    entry_ = configHome_ / "autostart" / platform::kDesktopEntryFileName;
  }

  void TearDown() override {
    std::error_code ignored;
    fs::permissions(entry_.parent_path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    AgentLanTest::TearDown();
    configVariable_.reset();
  }

  // Starts a copy as the program does: with the desktop session's folder and the command
  // that starts this copy again.
  TAgentMainform& StartOnDesktop(const std::string& name, const std::string& settings) {
    Copy& copy = copies_[name];
    copy.form.reset();
    copy.folder = Folder(name);
    fs::create_directories(copy.folder);
    if (!settings.empty()) {
      std::ofstream(copy.folder / "nimbrel.ini", std::ios::binary) << settings;
      fs::permissions(copy.folder / "nimbrel.ini", fs::perms::owner_read | fs::perms::owner_write);
    }
    copy.bus = lan_->Join(name);
    TAgentEnvironment environment;
    environment.Bus = copy.bus.get();
    environment.Clock = [this] { return now_; };
    environment.SettingsFile = SettingsFile(name);
    environment.LogDir = copy.folder.string() + "/";
    environment.StartCommand = {kProgram, "--settings", SettingsFile(name)};
    environment.AutostartFolder = platform::AutostartFolder().string();
    copy.form = std::make_unique<TAgentMainform>(std::move(environment));
    return *copy.form;
  }

  std::string SettingsFile(const std::string& name) const {
    return (Folder(name) / "nimbrel.ini").string();
  }

  base::TIniFile Settings(const std::string& name) const {
    return base::TIniFile(SettingsFile(name));
  }

  // The entry the window writes for copy `name` started from `program` (the settings
  // path of the test's copies needs no quotes, the program's does).
  std::string EntryFor(const std::string& name, const std::string& program = kProgram) const {
    return "[Desktop Entry]\nType=Application\nName=Nimbrel\n"
           "Comment=Share one dial-up connection among the computers of a LAN\n"
           "Exec=\"" +
           program + "\" --settings " + SettingsFile(name) +
           " --hidden\nIcon=nimbrel\nTerminal=false\nX-GNOME-Autostart-enabled=true\n"
           "X-Nimbrel-Autostart=true\n";
  }

  void PutEntry(const std::string& text) const {
    fs::create_directories(entry_.parent_path());
    std::ofstream(entry_, std::ios::binary) << text;
  }

  // Root writes through any permission bits: for root, a file where the folder should be
  // is what cannot be written to.
  void MakeAutostartFolderUnwritable() const {
    fs::create_directories(entry_.parent_path());
    if (::geteuid() == 0) {
      fs::remove_all(entry_.parent_path());
      std::ofstream(entry_.parent_path()) << "";
    } else {
      fs::permissions(entry_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
  }

  fs::path configHome_;
  fs::path entry_;

 private:
  std::optional<platform::testing::ScopedVariable> configVariable_;
};

// An entry the user wrote: it has no marker of ours.
const std::string kUsersOwnEntry = "[Desktop Entry]\nType=Application\nExec=nimbrel --hidden\n";

TEST_F(DesktopTest, TheMenuItemWritesAValidEntryAndRemovesItAgain) {
  TAgentMainform& form = StartOnDesktop("PC1", ClientSettings());
  EXPECT_TRUE(form.mnuAutostart->isEnabled());
  EXPECT_TRUE(form.mnuAutostart->isCheckable());
  EXPECT_FALSE(form.mnuAutostart->isChecked());
  EXPECT_FALSE(fs::exists(entry_));

  form.mnuAutostart->trigger();
  EXPECT_TRUE(form.mnuAutostart->isChecked());
  EXPECT_EQ(ReadFileText(entry_), EntryFor("PC1"));
  if (const auto verdict = platform::testing::ValidateDesktopFile(entry_)) {
    EXPECT_TRUE(verdict->accepted) << verdict->complaints;
    EXPECT_EQ(verdict->complaints, "");
  }

  form.mnuAutostart->trigger();
  EXPECT_FALSE(form.mnuAutostart->isChecked());
  EXPECT_FALSE(fs::exists(entry_));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DesktopTest, TheSettingComesBackAfterAClose) {
  StartOnDesktop("PC1", ClientSettings()).mnuAutostart->trigger();
  Close("PC1");
  EXPECT_EQ(Settings("PC1").ReadString(agent::kDesktopSection, "Autostart", ""), "1");
  // The copy the session starts reads it and leaves the entry as it is.
  const std::string written = ReadFileText(entry_);
  TAgentMainform& again = StartOnDesktop("PC1", "");
  EXPECT_TRUE(again.Autostart());
  EXPECT_TRUE(again.mnuAutostart->isChecked());
  EXPECT_EQ(ReadFileText(entry_), written);

  again.mnuAutostart->trigger();
  Close("PC1");
  EXPECT_EQ(Settings("PC1").ReadString(agent::kDesktopSection, "Autostart", ""), "0");
}

struct StartUpCase {
  const char* name;
  bool key;
  std::optional<std::string> before;  // what the autostart folder holds; "" for ours
  bool checked;
  // "" for the entry of this copy, nullopt for none.
  std::optional<std::string> after;
  bool told;
  friend void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }
};

class StartUpSyncTest : public DesktopTest, public ::testing::WithParamInterface<StartUpCase> {};

// At start the entry is made to say what the settings file says, but a user's own
// entry is never touched.
TEST_P(StartUpSyncTest, MakesTheEntryFollowTheKey) {
  const StartUpCase& c = GetParam();
  if (c.before)
    PutEntry(c.before->empty() ? EntryFor("PC1", "/opt/old/nimbrel") : *c.before);
  TAgentMainform& form = StartOnDesktop(
      "PC1", ClientSettings() + "[Desktop]\nAutostart=" + (c.key ? "1" : "0") + "\n");
  EXPECT_EQ(form.mnuAutostart->isChecked(), c.checked);
  if (!c.after) {
    EXPECT_FALSE(fs::exists(entry_));
  } else {
    EXPECT_EQ(ReadFileText(entry_), c.after->empty() ? EntryFor("PC1") : *c.after);
  }
  ASSERT_EQ(messages_.size(), c.told ? 1u : 0u);
  if (c.told) {
    EXPECT_NE(messages_[0].find(entry_.string()), std::string::npos) << messages_[0];
  }
  Close("PC1");
  EXPECT_EQ(Settings("PC1").ReadBool(agent::kDesktopSection, "Autostart", !c.checked), c.checked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpSyncTest,
    ::testing::Values(
        StartUpCase{"OnAndMissingIsWritten", true, std::nullopt, true, "", false},
        StartUpCase{"OnAndStaleIsRewritten", true, "", true, "", false},
        StartUpCase{"OffRemovesOurs", false, "", false, std::nullopt, false},
        StartUpCase{"OffLeavesTheUsersOwn", false, kUsersOwnEntry, false, kUsersOwnEntry, false},
        // Told once; the key then says what the desktop does, so the next start is quiet.
        StartUpCase{"OnButTheUsersOwnIsInTheWay", true, kUsersOwnEntry, false, kUsersOwnEntry,
                    true}),
    platform::testing::CaseName());

TEST_F(DesktopTest, AFolderThatCannotBeWrittenIsToldOnceAndLeavesTheItemOff) {
  MakeAutostartFolderUnwritable();
  TAgentMainform& form = StartOnDesktop("PC1", ClientSettings());
  ASSERT_TRUE(messages_.empty());
  form.mnuAutostart->trigger();
  EXPECT_FALSE(form.mnuAutostart->isChecked());
  EXPECT_FALSE(form.Autostart());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("cannot start with the desktop: its autostart entry " +
                              entry_.string() + " cannot be written: "),
            std::string::npos)
      << messages_[0];
  EXPECT_FALSE(fs::is_regular_file(entry_));
  Close("PC1");
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(Settings("PC1").ReadString(agent::kDesktopSection, "Autostart", ""), "0");
}

// The defaults taken for a settings file that cannot be read are not the user's wish:
// the entry they asked for stays.
TEST_F(DesktopTest, AnUnreadableSettingsFileRemovesNoEntry) {
  PutEntry(EntryFor("PC1"));
  fs::create_directories(SettingsFile("PC1"));
  StartOnDesktop("PC1", "");
  EXPECT_EQ(ReadFileText(entry_), EntryFor("PC1"));
}

TEST_F(DesktopTest, AWindowWithoutADesktopFolderLeavesTheSessionAlone) {
  PutEntry(EntryFor("PC1"));
  TAgentMainform& form = Start("PC1", ClientSettings());
  EXPECT_FALSE(form.mnuAutostart->isEnabled());
  EXPECT_FALSE(form.SetAutostart(true));
  EXPECT_EQ(ReadFileText(entry_), EntryFor("PC1"));
}

// Notifications, counted by the stand-in of the shell: exactly one per change the user
// could not see, none for a dial's steps or a report that repeats the state.
class NotificationTest : public DesktopTest {
 protected:
  // Balloons since the last call.
  std::uint64_t NewBalloons() {
    const std::uint64_t count = ui::NotifyIconBalloonCount();
    const std::uint64_t fresh = count - seen_;
    seen_ = count;
    return fresh;
  }

  static std::string LastText() {
    const auto balloon = ui::LastNotifyIconBalloon();
    return balloon ? ui::FromQString(balloon->Text) : "";
  }

  void Feed(TAgentMainform& form, int32_t code, const std::string& text) {
    form.Session().HandleNotify({code, "", "SERVER", text});
  }

  void ReportUp(TAgentMainform& form, const std::string& caller, std::int64_t elapsed) {
    ipc::TLineReport report;
    report.State = ipc::LineState::Up;
    report.Caller = caller;
    report.ElapsedSeconds = elapsed;
    form.Session().HandleNotify(
        {ipc::NM_LINEREPORT, "PC1", "SERVER", ipc::EncodeLineReport(report)});
  }

  std::uint64_t seen_ = ui::NotifyIconBalloonCount();
};

TEST_F(NotificationTest, AHiddenClientIsToldOnceOfEachChangeWithTheCaller) {
  TAgentMainform& form = StartOnDesktop("PC1", ClientSettings());
  ASSERT_FALSE(form.isVisible());
  EXPECT_EQ(NewBalloons(), 0u);

  Feed(form, ipc::NM_CONNECTING, "ann (pc1)");
  Feed(form, ipc::NM_STATUS, "Port has been opened");
  Feed(form, ipc::NM_STATUS, "A device has connected successfully");
  EXPECT_EQ(NewBalloons(), 0u);

  Feed(form, ipc::NM_CONNECTED, "ann (pc1)");
  EXPECT_EQ(NewBalloons(), 1u);
  const auto balloon = ui::LastNotifyIconBalloon();
  ASSERT_TRUE(balloon);
  EXPECT_EQ(ui::FromQString(balloon->Title), "Nimbrel");
  EXPECT_EQ(ui::FromQString(balloon->Text), "Connected by ann (pc1)");
  EXPECT_EQ(balloon->InfoFlags, ui::NIIF_INFO);

  // The reports that follow the line every 10 s, and the checks that ask for them.
  for (int period = 1; period <= 3; ++period) {
    now_ += 10.0 / base::kSecsPerDay;
    ReportUp(form, "ann (pc1)", 10 * period);
    form.Session().CheckLine();
  }
  EXPECT_EQ(NewBalloons(), 0u);

  Feed(form, ipc::NM_DISCONNECTING, "");
  EXPECT_EQ(NewBalloons(), 0u);
  Feed(form, ipc::NM_DISCONNECTED, "");
  EXPECT_EQ(NewBalloons(), 1u);
  EXPECT_EQ(LastText(), "Disconnected");
}

TEST_F(NotificationTest, AFailureIsToldWithItsErrorText) {
  TAgentMainform& form = StartOnDesktop("PC1", ClientSettings());
  Feed(form, ipc::NM_CONNECTING, "PC1");
  Feed(form, ipc::NM_ERROR, "The line is busy.");
  Feed(form, ipc::NM_DISCONNECTED, "");  // a dial that never came up: no line went down
  EXPECT_EQ(NewBalloons(), 1u);
  const auto balloon = ui::LastNotifyIconBalloon();
  ASSERT_TRUE(balloon);
  EXPECT_EQ(ui::FromQString(balloon->Title), "Dial-up line error");
  EXPECT_EQ(ui::FromQString(balloon->Text), "The line is busy.");
  EXPECT_EQ(balloon->InfoFlags, ui::NIIF_ERROR);

  // The same failure again is a new one.
  Feed(form, ipc::NM_CONNECTING, "PC1");
  Feed(form, ipc::NM_ERROR, "The line is busy.");
  EXPECT_EQ(NewBalloons(), 1u);
}

// A server's own line, dialed through the line service: the dial's states come and go
// unannounced, the line's coming up and going down once each.
TEST_F(NotificationTest, AHiddenServerIsToldOfItsOwnLine) {
  TAgentMainform& form = StartOnDesktop("SERVER", ServerSettings());
  form.ActConnectExecute();
  ASSERT_TRUE(WaitUntil([&] { return form.SessionUp(); }));
  Settle();
  EXPECT_EQ(NewBalloons(), 1u);
  EXPECT_EQ(LastText(), "Connected by SERVER");
  form.ActDisConnectExecute();
  ASSERT_TRUE(WaitUntil([&] { return !form.SessionUp(); }));
  Settle();
  EXPECT_EQ(NewBalloons(), 1u);
  EXPECT_EQ(LastText(), "Disconnected");
}

TEST_F(NotificationTest, AServerWithoutAnEntryIsToldWhyItCannotDial) {
  TAgentMainform& form = StartOnDesktop("SERVER", ServerSettings(-1));
  form.ActConnectExecute();
  Settle();
  EXPECT_EQ(NewBalloons(), 1u);
  EXPECT_EQ(LastText(), "Parameters are incorrect.");
}

TEST_F(NotificationTest, NoneWhileTheWindowIsOnShow) {
  TAgentMainform& form = StartOnDesktop("PC1", ClientSettings());
  form.show();
  Feed(form, ipc::NM_CONNECTED, "ann (pc1)");
  Feed(form, ipc::NM_ERROR, "The line is busy.");
  Feed(form, ipc::NM_DISCONNECTED, "");
  EXPECT_EQ(NewBalloons(), 0u);
  // Hidden from the tray again: the next change is told.
  form.TrayBar1Click();
  Feed(form, ipc::NM_CONNECTED, "ann (pc1)");
  EXPECT_EQ(NewBalloons(), 1u);
}

TEST_F(NotificationTest, TurnedOffInTheMenuTheyStayOffAfterARestart) {
  TAgentMainform& form = StartOnDesktop("PC1", ClientSettings());
  EXPECT_TRUE(form.mnuNotifications->isChecked());
  form.mnuNotifications->trigger();
  EXPECT_FALSE(form.mnuNotifications->isChecked());
  Feed(form, ipc::NM_CONNECTED, "ann (pc1)");
  Feed(form, ipc::NM_DISCONNECTED, "");
  EXPECT_EQ(NewBalloons(), 0u);
  Close("PC1");
  EXPECT_EQ(Settings("PC1").ReadString(agent::kDesktopSection, "Notifications", ""), "0");

  TAgentMainform& again = StartOnDesktop("PC1", "");
  EXPECT_FALSE(again.mnuNotifications->isChecked());
  Feed(again, ipc::NM_CONNECTED, "ann (pc1)");
  EXPECT_EQ(NewBalloons(), 0u);
  again.mnuNotifications->trigger();
  Feed(again, ipc::NM_DISCONNECTED, "");
  EXPECT_EQ(NewBalloons(), 1u);
}

}  // namespace
}  // namespace app
