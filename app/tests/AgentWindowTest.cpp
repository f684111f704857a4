// The window on its own: start-up from the settings file, shut-down into it, the role
// controls, the month's log, the exception report and the window's shape.
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "agent/AgentSettings.h"
#include "agent/UsageLog.h"
#include "app/Application.h"
#include "app/tests/AgentTestSupport.h"
#include "base/Exceptions.h"
#include "base/IniFile.h"
#include "ui/ComCtrls.h"
#include "ui/Component.h"
#include "ui/LocalText.h"
#include "ui/StdCtrls.h"
#include "ui/langfile/LocaleId.h"

namespace app {
namespace {

using testing::AgentLanTest;
using testing::ClientSettings;
using testing::ServerSettings;
using testing::Text;

// Fixture for a single copy of the window, started and closed through the shared helpers, with a
// way to read back that copy's settings file.
class WindowTest : public AgentLanTest {
 protected:
  // Each call builds a new TIniFile over the path of copy `name`'s settings file, so a check made
  // after Close reads what Close wrote to disk.
  base::TIniFile Settings(const std::string& name) {
    return base::TIniFile((Folder(name) / "nimbrel.ini").string());
  }
};

TEST_F(WindowTest, FirstStartIsAClientWithNoEntryAndStartDayOne) {
  // An empty settings text writes no file, so this copy starts on the loaded defaults.
  TAgentMainform& form = Start("PC1", "");
  EXPECT_FALSE(form.IsServer());
  EXPECT_TRUE(form.edtClient->isChecked());
  EXPECT_EQ(form.edtEntries->currentIndex(), -1);
  // The design role filled the list before the settings made this copy a client.
  EXPECT_EQ(form.edtEntries->count(), 2);
  EXPECT_FALSE(form.edtEntries->isEnabled());
  EXPECT_FALSE(form.TabSheet3->TabVisible());
  EXPECT_TRUE(form.edtDay->isHidden());
  // The day list is zero-based and the file holds the day itself: index 0 here is saved as
  // StartDay "1" below, and StartDay=5 in the next test shows as index 4.
  EXPECT_EQ(form.edtDay->currentIndex(), 0);
  EXPECT_EQ(Text(form.lblStatus), "Off");
  EXPECT_EQ(Text(form.lblTotalTimes), "Total times: 0:0:0");
  EXPECT_EQ(Text(form.lblCaption), "Nimbrel.ver 1.0");
  EXPECT_TRUE(messages_.empty());

  Close("PC1");
  // With nothing chosen, the entry is saved as -1 rather than left out, and a client writes no
  // Password key at all.
  EXPECT_EQ(Settings("PC1").ReadString("Configuration", "AsServer", ""), "0");
  EXPECT_EQ(Settings("PC1").ReadString("Configuration", "Entry", ""), "-1");
  EXPECT_EQ(Settings("PC1").ReadString("Configuration", "StartDay", ""), "1");
  EXPECT_FALSE(Settings("PC1").ValueExists("Configuration", "Password"));
}

TEST_F(WindowTest, ServerSettingsFillTheOptionsAndComeBackOnClose) {
  // The password is stored enciphered, so the text is built with the same cipher the window reads
  // it back with.
  Start("SERVER", "[Configuration]\nAsServer=1\nEntry=1\nUserName=ann\nPassword=" +
                      cipher::CipherPassword("s3cret", false) + "\nStartDay=5\n");
  TAgentMainform& form = Form("SERVER");
  EXPECT_TRUE(form.IsServer());
  EXPECT_EQ(ui::FromQString(form.edtEntries->currentText()), "Backup");
  EXPECT_EQ(ui::FromQString(form.edtUsername->text()), "ann");
  EXPECT_EQ(ui::FromQString(form.edtPassword->text()), "s3cret");
  EXPECT_EQ(form.edtDay->currentIndex(), 4);
  EXPECT_TRUE(form.TabSheet3->TabVisible());

  form.edtUsername->setText("bob");
  form.edtPassword->clear();
  Close("SERVER");
  // Reads the file back through the settings loader, so the password compared below is the
  // deciphered one.
  const agent::TLoadedSettings saved =
      agent::LoadAgentSettings((Folder("SERVER") / "nimbrel.ini").string(), [](bool) { return 2; });
  EXPECT_EQ(saved.Settings.UserName, "bob");
  EXPECT_EQ(saved.Settings.Password, "");
  // A cleared password still leaves an enciphered value of 12 characters in the file, not an empty
  // key.
  EXPECT_EQ(Settings("SERVER").ReadString("Configuration", "Password", "").size(), 12u);
  EXPECT_EQ(saved.Settings.StartDay, 5);
}

// Switching a server to a client and closing must keep the user name it had.
TEST_F(WindowTest, ClosedClientKeepsCredentialsAndComesBackAsServerWithoutThem) {
  Start("PC1", ServerSettings(1));
  Form("PC1").edtUsername->setText("ann");
  Form("PC1").edtClient->setChecked(true);
  Close("PC1");
  EXPECT_EQ(Settings("PC1").ReadString("Configuration", "UserName", ""), "ann");
  // The client's list still held the entries it had as a server; it saves what it shows.
  Settings("PC1").WriteInteger("Configuration", "Entry", -1);

  // Makes the next start take the server role while the rest of the file stays as the client saved
  // it.
  Settings("PC1").WriteBool("Configuration", "AsServer", true);
  TAgentMainform& form = Start("PC1", "");
  EXPECT_TRUE(form.IsServer());
  EXPECT_EQ(form.edtEntries->count(), 2);
  EXPECT_EQ(form.edtEntries->currentIndex(), -1);
  // Expected empty even though the file holds "ann" from the client's close.
  EXPECT_EQ(ui::FromQString(form.edtUsername->text()), "");
}

// The saved entry is a position, not a name.
TEST_F(WindowTest, ShiftedPhoneBookSelectsByPosition) {
  Start("SERVER", ServerSettings(1));
  EXPECT_EQ(ui::FromQString(Form("SERVER").edtEntries->currentText()), "Backup");
  Close("SERVER");
  // Backup stayed at position 1 before; with Office inserted ahead of it, position 1 now names
  // Office.
  WritePhoneBook(Entry("Home") + Entry("Office") + Entry("Backup"));
  Start("SERVER", "");
  EXPECT_EQ(ui::FromQString(Form("SERVER").edtEntries->currentText()), "Office");
}

// Unlike a start from the file, a role switch keeps the chosen entry by name: Backup moves from
// position 1 to 2 and is still selected.
TEST_F(WindowTest, RoleSwitchKeepsTheChosenEntryByName) {
  TAgentMainform& form = Start("SERVER", ServerSettings(1));
  form.edtClient->setChecked(true);
  EXPECT_FALSE(form.edtEntries->isEnabled());
  EXPECT_FALSE(form.TabSheet3->TabVisible());
  WritePhoneBook(Entry("Home") + Entry("Office") + Entry("Backup"));
  form.edtServer->setChecked(true);
  EXPECT_EQ(form.edtEntries->count(), 3);
  EXPECT_EQ(ui::FromQString(form.edtEntries->currentText()), "Backup");
  EXPECT_TRUE(form.edtPassword->isEnabled());
  EXPECT_FALSE(form.lblDay->isHidden());

  // A new list without the chosen name leaves nothing selected instead of falling back to a
  // position.
  WritePhoneBook(Entry("Home"));
  form.edtClient->setChecked(true);
  form.edtServer->setChecked(true);
  EXPECT_EQ(form.edtEntries->currentIndex(), -1);
}

// A Password value the cipher rejects must be reported once, and the steps after it (day, status,
// month's log) must still run.
TEST_F(WindowTest, DamagedPasswordIsReportedAndStartUpStillCompletes) {
  std::filesystem::create_directories(Folder("SERVER"));
  // Binary mode keeps the CRLF line ends exactly as written.
  std::ofstream(Folder("SERVER") / "M200312.log", std::ios::binary)
      << "2003.11.30 08:00:00,PC1,1:2:5\r\n";
  TAgentMainform& form = Start("SERVER",
                               "[Configuration]\nAsServer=1\nEntry=0\nUserName=ann\nPassword=QUJD\n"
                               "StartDay=21\n");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Invalid file format");
  EXPECT_EQ(ui::FromQString(form.edtUsername->text()), "ann");
  EXPECT_EQ(ui::FromQString(form.edtPassword->text()), "");
  // StartDay=21 shows as index 20, read after the failed password.
  EXPECT_EQ(form.edtDay->currentIndex(), 20);
  EXPECT_EQ(Text(form.lblStatus), "Off");
  EXPECT_EQ(form.ListView1->ItemCount(), 1);
  // The log loaded after the reported error proves start-up went on past it.
  EXPECT_EQ(Text(form.lblTotalTimes), "Total times: 1:2:5");
}

// With start day 21, the dates in these files place the 21st onward in the file named for the next
// month.
TEST_F(WindowTest, StartUpShowsTheCurrentBillingMonth) {
  std::filesystem::create_directories(Folder("SERVER"));
  std::ofstream(Folder("SERVER") / "M200312.log", std::ios::binary)
      << "2003.11.25 08:00:00,PC1,1:2:5\r\n2003.12.1 09:00:00,PC2,0:0:55\r\nbroken line\r\n";
  std::ofstream(Folder("SERVER") / "M200401.log", std::ios::binary)
      << "2003.12.22 08:00:00,PC1,5:0:0\r\n";
  TAgentMainform& form = Start("SERVER", ServerSettings(0, 21));
  // A line that is no session is not shown.
  ASSERT_EQ(form.ListView1->ItemCount(), 2);
  EXPECT_EQ(ui::FromQString(form.ListView1->Cell(1, 0)), "2003.12.1 09:00:00");
  EXPECT_EQ(ui::FromQString(form.ListView1->Cell(1, 1)), "PC2");
  // 1:2:5 plus 0:0:55 gives 5+55 = 60 s, which carries into the minutes: 1:3:0.
  EXPECT_EQ(Text(form.lblTotalTimes), "Total times: 1:3:0");
  // The current month's file name is built from the log folder and the clock's date.
  EXPECT_EQ(form.LogFileName(now_), (Folder("SERVER") / "M200312.log").string());

  // Loading another file replaces the rows and the total rather than adding to them.
  form.LoadLogFile((Folder("SERVER") / "M200401.log").string());
  EXPECT_EQ(form.ListView1->ItemCount(), 1);
  EXPECT_EQ(Text(form.lblTotalTimes), "Total times: 5:0:0");
  // A file that is not there leaves the list as it is.
  form.LoadLogFile((Folder("SERVER") / "M209901.log").string());
  EXPECT_EQ(form.ListView1->ItemCount(), 1);
}

// A busy LAN's month: every session is on the list, the last one as the first.
TEST_F(WindowTest, ALargeLogShowsEveryRow) {
  // Enough rows to spread over three days, checking that none are dropped or capped.
  constexpr int kSessions = 200000;
  std::filesystem::create_directories(Folder("SERVER"));
  {
    std::ofstream log(Folder("SERVER") / "M200312.log", std::ios::binary);
    for (int i = 0; i < kSessions; ++i) {
      // Day number is 1 + i/86400; the time is i's second within that day.
      const int second = i % 86400;
      char date[32];
      std::snprintf(date, sizeof date, "2003.12.%d %02d:%02d:%02d", 1 + i / 86400, second / 3600,
                    second / 60 % 60, second % 60);
      // Written in the log's own line format, so the reader's parsing is what is tested.
      log << agent::FormatSessionLine({date, "PC" + std::to_string(i), "0:0:1"});
    }
  }
  TAgentMainform& form = Start("SERVER", ServerSettings(0, 21));
  ASSERT_EQ(form.ListView1->ItemCount(), kSessions);
  EXPECT_EQ(ui::FromQString(form.ListView1->Cell(0, 0)), "2003.12.1 00:00:00");
  EXPECT_EQ(ui::FromQString(form.ListView1->Cell(0, 1)), "PC0");
  // Last i = 199999: 199999/86400 = 2, so day 3; 199999 − 172800 = 27199 s = 7 h 33 min 19 s.
  EXPECT_EQ(ui::FromQString(form.ListView1->Cell(kSessions - 1, 0)), "2003.12.3 07:33:19");
  EXPECT_EQ(ui::FromQString(form.ListView1->Cell(kSessions - 1, 1)), "PC199999");
  EXPECT_EQ(ui::FromQString(form.ListView1->Cell(kSessions - 1, 2)), "0:0:1");
  // 200000 sessions of 1 s: 200000 = 55·3600 + 33·60 + 20, so 55:33:20 with no day carry.
  EXPECT_EQ(Text(form.lblTotalTimes), "Total times: 55:33:20");
}

TEST_F(WindowTest, LoadShowsAnotherLogAndLaterSessionsStillGoToTheCurrentMonth) {
  std::filesystem::create_directories(Folder("SERVER"));
  std::ofstream(Folder("SERVER") / "M200311.log", std::ios::binary)
      << "2003.10.25 08:00:00,PC1,0:10:0\r\n2003.10.26 08:00:00,PC1,0:20:0\r\n";
  TAgentMainform& form = Start("SERVER", ServerSettings(0, 21));
  // Picks the file in the dialog once it is up; a dialog that never shows fails the test
  // rather than hang it.
  QString initialDir;
  // Polls every 20 ms for at most 200 tries, about four seconds, while the dialog's own event loop
  // runs inside TransBitBtn3Click.
  QTimer picker;
  int tries = 0;
  QObject::connect(&picker, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      if (++tries > 200) {
        picker.stop();
        ADD_FAILURE() << "no file dialog";
      }
      return;
    }
    picker.stop();
    // Kept to check that the dialog opens in the copy's log folder.
    initialDir = dialog->directory().absolutePath();
    // Typed as a user would: the dialog's file list may not have been read yet.
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!fileName) {
      ADD_FAILURE() << "no file name box";
      // Rejecting closes the modal dialog, so TransBitBtn3Click returns and the test ends instead
      // of blocking.
      QMetaObject::invokeMethod(dialog, "reject");
      return;
    }
    fileName->setText(QStringLiteral("M200311.log"));
    // Accepting with a typed name sends the chosen path back to the window just as a click would.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  picker.start(20);
  // Blocks until the timer's callback closes the dialog.
  form.TransBitBtn3Click();
  EXPECT_EQ(initialDir.toStdString(), Folder("SERVER").string());
  ASSERT_EQ(form.ListView1->ItemCount(), 2);
  EXPECT_EQ(Text(form.lblTotalTimes), "Total times: 0:30:0");

  form.ActConnectExecute();
  ASSERT_TRUE(WaitUntil([&] { return form.SessionUp(); }));
  now_ += 5 / base::kSecsPerDay;
  form.ActDisConnectExecute();
  Settle();
  // The new session is added to the list on show, the loaded November file: 0:30:0 plus 5 s.
  EXPECT_EQ(form.ListView1->ItemCount(), 3);
  EXPECT_EQ(Text(form.lblTotalTimes), "Total times: 0:30:5");
  std::vector<agent::TSessionRow> rows;
  // The session itself is written to the current month's file, which held nothing before, not to
  // the file on show.
  ASSERT_TRUE(agent::ReadLogFile((Folder("SERVER") / "M200312.log").string(), rows));
  EXPECT_EQ(rows.size(), 1u);
}

TEST_F(WindowTest, UnwritableSettingsFileIsReportedOnClose) {
  Start("PC1", ClientSettings());
  // A folder where the settings file should be: it cannot be replaced, not even by root.
  std::filesystem::remove(Folder("PC1") / "nimbrel.ini");
  // Replacing the file with a folder makes the write fail whatever the process's rights are.
  std::filesystem::create_directory(Folder("PC1") / "nimbrel.ini");
  Close("PC1");
  ASSERT_EQ(messages_.size(), 1u);
  // The message carries the path and the system's error text.
  EXPECT_EQ(messages_[0],
            "Unable to write to " + (Folder("PC1") / "nimbrel.ini").string() + ": Is a directory");
}

TEST_F(WindowTest, ErrorLeavingAnEventHandlerIsReportedAndTheProgramGoesOn) {
  Start("PC1", ClientSettings());
  bool after = false;
  // The throw happens in a timer callback outside any window method, so only the application-wide
  // handler can catch it.
  QTimer::singleShot(0, [] { throw base::ECipherError("Invalid Base64 Character"); });
  // Runs only if the event loop keeps going after the report.
  QTimer::singleShot(1, [&] { after = true; });
  ASSERT_TRUE(WaitUntil([&] { return after; }));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Invalid Base64 Character");
}

TEST_F(WindowTest, WindowIsARoundedBorderlessBoxWithTheNamedControls) {
  TAgentMainform& form = Start("PC1", ClientSettings());
  // Fixed size in pixels, with no frame drawn by the window manager.
  EXPECT_EQ(form.size(), QSize(364, 227));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  const QRegion mask = form.mask();
  EXPECT_TRUE(mask.contains(QPoint(182, 113)));
  // On the top row x = 15 is inside while the corner pixel is not, so the rounding ends before x =
  // 15.
  EXPECT_TRUE(mask.contains(QPoint(15, 0)));
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));
  // The opposite corner is cut off as well.
  EXPECT_FALSE(mask.contains(QPoint(363, 226)));
  EXPECT_EQ(ui::ClassName(&form), "TAgentMainform");
  for (const char* name :
       {"GradientPanel1", "lblCaption",   "TransBitBtn1",  "TransBitBtn2", "PageControl1",
        "TabSheet1",      "TabSheet2",    "TabSheet3",     "imgConnected", "imgDisconnect",
        "lblStatus",      "lblDialer",    "lblStart",      "lblRemain",    "lblError",
        "btnOn",          "btnOff",       "edtServer",     "edtClient",    "edtEntries",
        "edtUsername",    "edtPassword",  "lblDay",        "edtDay",       "ListView1",
        "lblTotalTimes",  "TransBitBtn3", "OpenDialog1",   "ActionList1",  "actClose",
        "ActHide",        "ActConnect",   "ActDisConnect", "PopupMenu1",   "StatusTime",
        "CheckTimer",     "TrayBar1",     "ImageList1",    "imgActs",      "OrvAppearance1"}) {
    // Each control and non-visual part must be found by its object name.
    EXPECT_NE(ui::FindComponent(&form, QString::fromLatin1(name)), nullptr) << name;
  }
}

TEST_F(WindowTest, TrayClickTogglesTheWindowAndHideHidesIt) {
  TAgentMainform& form = Start("PC1", ClientSettings());
  form.show();
  // Clicking the tray icon hides a shown window and shows a hidden one; the hide action only
  // hides.
  form.TrayBar1Click();
  EXPECT_FALSE(form.isVisible());
  form.TrayBar1Click();
  EXPECT_TRUE(form.isVisible());
  form.ActHideExecute();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The language follows the system's: the window's texts and the string-table texts both.
class LanguageTest : public testing::AgentLanTest {
 protected:
  // Puts the language id back to 0 before the base tear-down, so the next test does not start with
  // this test's language.
  void TearDown() override {
    ui::SetSystemDefaultLangId(0);
    AgentLanTest::TearDown();
  }
};

TEST_F(LanguageTest, ChineseSystemShowsTheWindowInChinese) {
  // 2052 is the Windows locale id for Simplified Chinese; the window's texts and the format
  // strings both come from its language file.
  ui::SetSystemDefaultLangId(2052);
  TAgentMainform& form = Start("SERVER", testing::ServerSettings());
  EXPECT_EQ(ui::FromQString(form.TabSheet1->Caption()), "状态");
  EXPECT_EQ(ui::FromQString(form.edtServer->text()), "作为服务器");
  EXPECT_EQ(testing::Text(form.lblCaption), "Nimbrel 1.0 版");
  EXPECT_EQ(testing::Text(form.lblStatus), "断开");
  EXPECT_EQ(testing::Text(form.lblTotalTimes), "总时长: 0:0:0");
  Close("SERVER");

  // Starts again on English (1033) from the file the Chinese copy saved, which must load without
  // any message.
  ui::SetSystemDefaultLangId(1033);
  TAgentMainform& english = Start("SERVER", "");
  EXPECT_EQ(ui::FromQString(english.TabSheet1->Caption()), "Status");
  EXPECT_EQ(testing::Text(english.lblStatus), "Off");
  EXPECT_TRUE(messages_.empty());
}

// The list's header shows what its columns hold, so the language file's captions reach it.
TEST_F(LanguageTest, ChineseSystemShowsTheLogsColumnsInChinese) {
  ui::SetSystemDefaultLangId(2052);
  TAgentMainform& form = Start("SERVER", testing::ServerSettings());
  // The header's model gives the captions exactly as the view draws them.
  const QAbstractItemModel* header = form.ListView1->header()->model();
  QStringList captions;
  for (int column = 0; column < header->columnCount(); ++column)
    captions.append(header->headerData(column, Qt::Horizontal).toString());
  EXPECT_EQ(captions, (QStringList{QStringLiteral("日期"), QStringLiteral("呼叫者"),
                                   QStringLiteral("时长")}));
}

}  // namespace
}  // namespace app
