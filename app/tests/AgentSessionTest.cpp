// The session protocol between copies: requests, the server's answers, what each copy
// shows, and what the server logs.
#include <QLabel>

#include "app/core/RasHelpers.h"
#include "app/core/UsageLog.h"
#include "app/tests/AgentTestSupport.h"
#include "platform/tests/FileText.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/LocalText.h"
#include "ui/OrvTraybar.h"
#include "ui/StdCtrls.h"

namespace app {
namespace {

using platform::testing::ReadFileText;
using testing::AgentLanTest;
using testing::ClientSettings;
using testing::ServerSettings;
using testing::Text;

// SessionTest adds helpers for starting copies, bringing the line up and reading the status label
// that most session tests share.
class SessionTest : public AgentLanTest {
 protected:
  // A server and a client, both idle.
  void StartServerAndClient() {
    Start("SERVER", ServerSettings());
    Start("PC1", ClientSettings());
  }

  // Asks for the line from `requester` and waits until every copy shows it up.
  void ConnectFrom(const std::string& requester) {
    Form(requester).ActConnectExecute();
    // The wait covers every copy in copies_, not just the requester. A copy that never hears the
    // announcement makes the wait time out, and the assertion fails with "line not up".
    ASSERT_TRUE(WaitUntil([&] {
      for (auto& [name, copy] : copies_) {
        if (!copy.form->SessionUp())
          return false;
      }
      return true;
    })) << "line not up";
    Settle();
  }

  bool Shows(const std::string& name, const char* status) {
    // The status label must match exactly, so a status text that only starts with the expected
    // word does not count.
    return Text(Form(name).lblStatus) == status;
  }
};

TEST_F(SessionTest, ConnectOnAClientWithoutServerChangesNothing) {
  Start("PC1", ClientSettings());
  Start("PC2", ClientSettings());
  Form("PC1").ActConnectExecute();
  Settle();
  // With no server running, the client's request is the only packet ever sent: nothing answers it,
  // and no copy changes its display or error line.
  ASSERT_EQ(Packets(NM_CONNECT).size(), 1u);
  EXPECT_EQ(packets_.size(), 1u);
  for (const char* name : {"PC1", "PC2"}) {
    EXPECT_TRUE(Shows(name, "Off")) << name;
    EXPECT_EQ(Text(Form(name).lblError), "") << name;
    EXPECT_FALSE(Form(name).imgDisconnect->isHidden()) << name;
  }
}

TEST_F(SessionTest, ConnectOnTheServerDialsThroughItsOwnBroadcast) {
  Start("SERVER", ServerSettings());
  ConnectFrom("SERVER");
  TAgentMainform& server = Form("SERVER");
  EXPECT_NE(server.Connection(), 0u);
  // The server's settings pick entry 0, and the simulated dialer holds a line under Office, the
  // first entry the fixture writes into the phone book.
  EXPECT_NE(core::FindConnection("Office"), 0u);
  EXPECT_TRUE(Shows("SERVER", "On"));
  EXPECT_EQ(Text(server.lblDialer), "SERVER");
  EXPECT_EQ(Text(server.lblStart), "2003.12.5 10:00:00");
  EXPECT_TRUE(server.imgDisconnect->isHidden());
  EXPECT_FALSE(server.imgConnected->isHidden());
  EXPECT_EQ(server.TrayBar1->IconIndex(), 2);
  EXPECT_FALSE(server.TrayBar1->CycleIcons());
  EXPECT_EQ(ui::FromQString(server.TrayBar1->Hint()), "Nimbrel -- Connected by  SERVER");
  ASSERT_EQ(Packets(NM_CONNECTING).size(), 1u);
  // When the server asks for the line itself, the connecting notice goes back to the server alone.
  EXPECT_EQ(Packets(NM_CONNECTING)[0].Receiver, "SERVER");
  EXPECT_FALSE(Packets(NM_STATUS).empty());
}

TEST_F(SessionTest, ClientRequestIsDialedAndEveryCopyShowsTheCaller) {
  StartServerAndClient();
  Start("PC2", ClientSettings());
  ConnectFrom("PC1");
  for (const char* name : {"SERVER", "PC1", "PC2"}) {
    EXPECT_TRUE(Shows(name, "On")) << name;
    EXPECT_EQ(Text(Form(name).lblDialer), "PC1") << name;
  }
  // Only the requester hears that dialing started.
  ASSERT_EQ(Packets(NM_CONNECTING).size(), 1u);
  EXPECT_EQ(Packets(NM_CONNECTING)[0].Receiver, "PC1");
  EXPECT_EQ(Packets(NM_CONNECTING)[0].MSG, "PC1");
  // The last connected announcement carries an empty receiver and reaches all three copies. The
  // connecting notice before it was addressed to the requester only.
  EXPECT_EQ(Packets(NM_CONNECTED).back().Receiver, "");
}

TEST_F(SessionTest, SecondConnectWhileConnectedIsIgnored) {
  StartServerAndClient();
  ConnectFrom("PC1");
  const auto connection = Form("SERVER").Connection();
  const std::size_t before = packets_.size();
  Form("SERVER").ActConnectExecute();
  Form("PC1").ActConnectExecute();
  Settle();
  // Both requests are sent but neither is answered: the count grows by exactly two, the server
  // keeps the same connection handle, and the caller shown stays PC1.
  EXPECT_EQ(packets_.size(), before + 2);  // the two requests, no answer
  EXPECT_EQ(Form("SERVER").Connection(), connection);
  EXPECT_EQ(Text(Form("SERVER").lblDialer), "PC1");
}

TEST_F(SessionTest, LineConnectedOutsideIsAnnouncedWithoutDialing) {
  StartServerAndClient();
  const platform::ras::RASDIALPARAMSA params = core::BuildDialParams("Office", "", "");
  platform::ras::HRASCONN outside = 0;
  // Dials Office through the simulated dialer outside any copy of the program. A return of 0 means
  // the dial succeeded and `outside` holds the line.
  ASSERT_EQ(platform::ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &outside), 0u);

  Form("PC1").ActConnectExecute();
  Settle();
  EXPECT_TRUE(Packets(NM_CONNECTING).empty());
  ASSERT_EQ(Packets(NM_CONNECTED).size(), 1u);
  // Nobody has asked through the program yet: the server names itself.
  EXPECT_EQ(Packets(NM_CONNECTED)[0].MSG, "SERVER");
  EXPECT_EQ(Packets(NM_CONNECTED)[0].Receiver, "*");
  // The server adopts the line it found rather than dialing again, which is why no connecting
  // notice was sent.
  EXPECT_EQ(Form("SERVER").Connection(), outside);
  EXPECT_TRUE(Shows("PC1", "On"));
}

// The caller shown is the last one the server recorded, PC1 from the earlier session, and not PC2,
// whose request found the line already up.
TEST_F(SessionTest, LineConnectedOutsideIsAnnouncedWithTheCallerShownLast) {
  StartServerAndClient();
  Start("PC2", ClientSettings());
  ConnectFrom("PC1");
  Form("PC1").ActDisConnectExecute();
  Settle();
  const platform::ras::RASDIALPARAMSA params = core::BuildDialParams("Office", "", "");
  platform::ras::HRASCONN outside = 0;
  ASSERT_EQ(platform::ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &outside), 0u);
  const std::size_t connectingBefore = Packets(NM_CONNECTING).size();

  Form("PC2").ActConnectExecute();
  Settle();
  EXPECT_EQ(Packets(NM_CONNECTING).size(), connectingBefore);
  EXPECT_EQ(Packets(NM_CONNECTED).back().MSG, "PC1");
  EXPECT_EQ(Text(Form("PC2").lblDialer), "PC1");
}

TEST_F(SessionTest, RemainLabelCountsTheSessionSeconds) {
  Start("SERVER", ServerSettings());
  ConnectFrom("SERVER");
  TAgentMainform& server = Form("SERVER");
  EXPECT_TRUE(server.StatusTime->Enabled());
  EXPECT_EQ(Text(server.lblRemain), "");
  for (const char* expected : {"0:0:1", "0:0:2", "0:0:3"}) {
    // Adds one second as a fraction of a day. Each direct timer call then shows the seconds
    // elapsed since the start, from 0:0:1 up to 0:0:3.
    now_ += 1 / base::kSecsPerDay;
    server.StatusTimeTimer();
    EXPECT_EQ(Text(server.lblRemain), expected);
  }
  // Sets the clock relative to StartTime instead of adding more ticks. The 1:0:0 result shows the
  // label comes from the start time and the clock, not from counting timer calls.
  now_ = server.StartTime() + 3600 / base::kSecsPerDay;
  server.StatusTimeTimer();
  EXPECT_EQ(Text(server.lblRemain), "1:0:0");
}

TEST_F(SessionTest, ClientDisconnectShowsDisconnectingThereAndLogsOneLineOnTheServer) {
  StartServerAndClient();
  Start("PC2", ClientSettings());
  ConnectFrom("PC1");
  now_ += 3725 / base::kSecsPerDay;
  Form("PC1").ActDisConnectExecute();
  Settle();

  ASSERT_EQ(Packets(NM_DISCONNECTING).size(), 1u);
  EXPECT_EQ(Packets(NM_DISCONNECTING)[0].Receiver, "PC1");
  ASSERT_EQ(Packets(NM_DISCONNECTED).size(), 1u);
  EXPECT_EQ(Packets(NM_DISCONNECTED)[0].MSG, "PC1");
  EXPECT_EQ(core::FindConnection("Office"), 0u);
  for (const char* name : {"SERVER", "PC1", "PC2"}) {
    EXPECT_TRUE(Shows(name, "Off")) << name;
    EXPECT_FALSE(Form(name).SessionUp()) << name;
    EXPECT_EQ(Form(name).TrayBar1->IconIndex(), 0) << name;
    EXPECT_EQ(ui::FromQString(Form(name).TrayBar1->Hint()), "Nimbrel -- No connect") << name;
    // The caller and the start stay on show.
    EXPECT_EQ(Text(Form(name).lblDialer), "PC1") << name;
  }

  // The log line holds the start, the caller and the duration, ended by CR LF. The file name is M
  // plus the year and month: the session starts 5 December, before start day 21, so it goes to
  // M200312.
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200312.log"), "2003.12.5 10:00:00,PC1,1:2:5\r\n");
  EXPECT_EQ(Text(Form("SERVER").lblTotalTimes), "Total times: 1:2:5");
  ASSERT_EQ(Form("SERVER").ListView1->ItemCount(), 1);
  // Clients showed the whole session but never log it.
  for (const char* name : {"PC1", "PC2"}) {
    EXPECT_FALSE(std::filesystem::exists(Folder(name) / "M200312.log")) << name;
    EXPECT_EQ(Form(name).ListView1->ItemCount(), 0) << name;
  }
}

// Asks for the hang-up first, then installs a tap that still records every packet into packets_,
// because Packets() reads from there. The tap checks the windows when the NM_DISCONNECTED answer
// passes: the requester shows Disconnecting while PC2 still shows On.
TEST_F(SessionTest, DisconnectingShowsOnlyOnTheRequester) {
  StartServerAndClient();
  Start("PC2", ClientSettings());
  ConnectFrom("PC1");
  // Hand the answers over one by one to see the display between them.
  Form("PC1").ActDisConnectExecute();
  lan_->SetTap([this](const TAgentPacket& packet) {
    packets_.push_back(packet);
    if (packet.MsgId == NM_DISCONNECTED) {
      EXPECT_TRUE(Shows("PC1", "Disconnecting"));
      EXPECT_TRUE(Shows("PC2", "On"));
      // The server shows its own line, which it has hung up already.
      EXPECT_TRUE(Shows("SERVER", "Off"));
    }
  });
  Settle();
  EXPECT_EQ(Packets(NM_DISCONNECTED).size(), 1u);
}

TEST_F(SessionTest, SessionAcrossTheStartDayIsFiledInTheNextMonth) {
  Start("SERVER", ServerSettings(0, 21));
  now_ = base::EncodeDateTime(2003, 12, 20, 23, 59, 50, 0);
  ConnectFrom("SERVER");
  // The session runs from 23:59:50 on 20 December to 00:00:05 on 21 December, 15 seconds. It is
  // filed in M200401, not in M200312 as a 20 December start alone would give, so the filing month
  // follows the hang-up time reaching start day 21.
  now_ = base::EncodeDateTime(2003, 12, 21, 0, 0, 5, 0);
  Form("SERVER").ActDisConnectExecute();
  Settle();
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200401.log"),
            "2003.12.20 23:59:50,SERVER,0:0:15\r\n");
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "M200312.log"));
}

TEST_F(SessionTest, ClosingWhileConnectedLeavesTheLineUpAndLogsNothing) {
  Start("SERVER", ServerSettings());
  ConnectFrom("SERVER");
  // Closing the window hangs nothing up. The line stays with the dialer, no row is written, and no
  // disconnected announcement goes out.
  Close("SERVER");
  EXPECT_NE(core::FindConnection("Office"), 0u);
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "M200312.log"));
  EXPECT_TRUE(Packets(NM_DISCONNECTED).empty());
}

TEST_F(SessionTest, NoEntrySelectedAnswersTheRequesterOnly) {
  // An entry of -1 selects no phone book entry. The error answer goes only to PC1; the server and
  // PC2 show no error, and nothing is dialed.
  Start("SERVER", ServerSettings(-1));
  Start("PC1", ClientSettings());
  Start("PC2", ClientSettings());
  Form("PC1").ActConnectExecute();
  Settle();
  EXPECT_EQ(Text(Form("PC1").lblError), "Parameters are incorrect.");
  EXPECT_EQ(Text(Form("PC2").lblError), "");
  EXPECT_EQ(Text(Form("SERVER").lblError), "");
  EXPECT_EQ(core::FindConnection("Office"), 0u);
  // The next notification clears it.
  Form("PC2").ActDisConnectExecute();
  Settle();
  EXPECT_EQ(Text(Form("PC1").lblError), "");
}

TEST_F(SessionTest, DialErrorReachesEveryCopyAndTheServerKeepsTheLineUntilAskedToDrop) {
  // The entry's Outcome=busy makes the simulated dial fail. The error is sent with an empty
  // receiver, so every copy shows the same text, yet the server still holds a nonzero connection.
  WritePhoneBook(Entry("Office", "Outcome=busy\n"));
  StartServerAndClient();
  Form("PC1").ActConnectExecute();
  ASSERT_TRUE(WaitUntil([&] { return !Packets(NM_ERROR).empty(); }));
  Settle();
  EXPECT_EQ(Packets(NM_ERROR)[0].Receiver, "");
  EXPECT_FALSE(Text(Form("PC1").lblError).empty());
  EXPECT_EQ(Text(Form("SERVER").lblError), Text(Form("PC1").lblError));
  EXPECT_NE(Form("SERVER").Connection(), 0u);

  // A connect request is ignored while the failed line is held; a disconnect frees it.
  const std::size_t before = packets_.size();
  Form("PC1").ActConnectExecute();
  Settle();
  // Only the request itself was added: the server does not answer while it holds the failed line.
  // The disconnect that follows releases the handle.
  EXPECT_EQ(packets_.size(), before + 1);
  Form("PC1").ActDisConnectExecute();
  Settle();
  EXPECT_EQ(Form("SERVER").Connection(), 0u);
  EXPECT_TRUE(Shows("PC1", "Off"));
}

TEST_F(SessionTest, LineThatDropsByItselfIsShownDownEverywhereAndLogged) {
  // DropAfter=1 makes the simulated line end by itself. The disconnected announcement then names
  // no caller, unlike one that was asked for, yet the server still logs exactly one row.
  WritePhoneBook(Entry("Office", "DropAfter=1\n"));
  StartServerAndClient();
  ConnectFrom("PC1");
  ASSERT_TRUE(WaitUntil([&] { return !Form("SERVER").SessionUp() && !Form("PC1").SessionUp(); }));
  ASSERT_EQ(Packets(NM_DISCONNECTED).size(), 1u);
  EXPECT_EQ(Packets(NM_DISCONNECTED)[0].MSG, "");
  EXPECT_EQ(Form("SERVER").Connection(), 0u);
  EXPECT_TRUE(Shows("PC1", "Off"));
  std::vector<core::TSessionRow> rows;
  ASSERT_TRUE(core::ReadLogFile((Folder("SERVER") / "M200312.log").string(), rows));
  EXPECT_EQ(rows.size(), 1u);
  // The server takes the next request as a new dial.
  ConnectFrom("PC1");
  EXPECT_NE(Form("SERVER").Connection(), 0u);
}

TEST_F(SessionTest, UnknownCodesOnlyClearTheError) {
  Start("PC1", ClientSettings());
  Form("PC1").HandleNotify({NM_ERROR, "", "X", "boom"});
  EXPECT_EQ(Text(Form("PC1").lblError), "boom");
  // Feeds a code the window treats as unknown: it clears the earlier error and leaves the status
  // at Off.
  Form("PC1").HandleNotify({4140, "", "X", "text"});
  EXPECT_EQ(Text(Form("PC1").lblError), "");
  EXPECT_TRUE(Shows("PC1", "Off"));
}

TEST_F(SessionTest, StatusTextsReplaceConnecting) {
  Start("PC1", ClientSettings());
  Form("PC1").HandleNotify({NM_CONNECTING, "PC1", "SERVER", "PC1"});
  EXPECT_TRUE(Shows("PC1", "Connecting"));
  EXPECT_TRUE(Form("PC1").TrayBar1->CycleIcons());
  EXPECT_EQ(Text(Form("PC1").lblDialer), "PC1");
  Form("PC1").HandleNotify({NM_STATUS, "", "SERVER", "Port has been opened"});
  EXPECT_TRUE(Shows("PC1", "Port has been opened"));
  // A repeated announcement restarts the session clock.
  Form("PC1").HandleNotify({NM_CONNECTED, "", "SERVER", "PC1"});
  now_ += 10 / base::kSecsPerDay;
  Form("PC1").HandleNotify({NM_CONNECTED, "", "SERVER", "PC1"});
  // The second announcement, ten seconds later, resets StartTime to the current clock instead of
  // keeping the first one.
  EXPECT_EQ(Form("PC1").StartTime(), now_);
}

// --- a hostile computer on the LAN ----------------------------------------------------

class HostileLanTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // EVIL joins the same recorded LAN. Its handler drops whatever reaches it, so it can only
    // post.
    evil_ = lan_->Join("EVIL");
    evil_->SetHandler([](const TAgentPacket&) {});
  }
  void TearDown() override {
    evil_.reset();
    SessionTest::TearDown();
  }
  // rows starts empty and the result of ReadLogFile is not checked, so the empty-log checks below
  // also hold when no log file was written.
  std::vector<core::TSessionRow> ServerLog() {
    std::vector<core::TSessionRow> rows;
    core::ReadLogFile((Folder("SERVER") / "M200312.log").string(), rows);
    return rows;
  }
  std::unique_ptr<TAgentBus> evil_;
};

TEST_F(HostileLanTest, ForgedAnnouncementsNeitherMoveNorLogTheServersLine) {
  StartServerAndClient();
  ConnectFrom("PC1");
  now_ += 60 / base::kSecsPerDay;
  // Fifty rounds of forged disconnect, connect and error, plus one final disconnect, make 151
  // packets. The server still raises only one message box naming EVIL.
  for (int i = 0; i < 50; ++i) {
    evil_->Post(NM_DISCONNECTED, "");
    evil_->Post(NM_CONNECTED, "EVIL");
    evil_->Post(NM_ERROR, "forged");
  }
  evil_->Post(NM_DISCONNECTED, "");
  Settle();
  // The server still has and shows its line; only it ran a session, so nothing is logged.
  EXPECT_TRUE(Form("SERVER").SessionUp());
  EXPECT_NE(Form("SERVER").Connection(), 0u);
  EXPECT_TRUE(Shows("SERVER", "On"));
  EXPECT_EQ(Text(Form("SERVER").lblDialer), "PC1");
  EXPECT_EQ(Text(Form("SERVER").lblError), "");
  EXPECT_TRUE(ServerLog().empty());
  // Clients follow announcements as they always did: the forger fooled PC1 only.
  EXPECT_FALSE(Form("PC1").SessionUp());
  // The server's user heard of it once.
  ASSERT_TRUE(WaitUntil([&] { return !messages_.empty(); }));
  Settle();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("EVIL"), std::string::npos) << messages_[0];

  // A real disconnect still takes the line down and logs the true caller and start.
  now_ += 60 / base::kSecsPerDay;
  Form("PC1").ActDisConnectExecute();
  Settle();
  EXPECT_EQ(core::FindConnection("Office"), 0u);
  EXPECT_TRUE(Shows("SERVER", "Off"));
  // The row keeps the real caller and start. Its duration, 0:2:0, is the two 60-second clock
  // moves, one before the forgeries and one before the real hang-up.
  EXPECT_EQ(ServerLog(), (std::vector<core::TSessionRow>{{"2003.12.5 10:00:00", "PC1", "0:2:0"}}));
}

TEST_F(HostileLanTest, ServerIgnoresAForgedConnectedWhileIdle) {
  StartServerAndClient();
  evil_->Post(NM_CONNECTING, "EVIL");
  evil_->Post(NM_CONNECTED, "EVIL");
  evil_->Post(NM_DISCONNECTING, "");
  evil_->Post(NM_DISCONNECTED, "");
  Settle();
  EXPECT_TRUE(Shows("SERVER", "Off"));
  EXPECT_FALSE(Form("SERVER").SessionUp());
  EXPECT_TRUE(ServerLog().empty());
  // A real request is still dialed.
  ConnectFrom("PC1");
  EXPECT_NE(Form("SERVER").Connection(), 0u);
}

TEST_F(HostileLanTest, ReceivedNamesAndTextsAreBoundedAndFreeOfControlCharacters) {
  StartServerAndClient();
  // A caller name of a megabyte with a line break that would forge a log line.
  const std::string caller = "X\r\n2003.12.1 0:00:00,EVIL,999:0:0\r\n" + std::string(1 << 20, 'y');
  Form("PC1").HandleNotify({NM_CONNECTED, "", "SERVER", caller});
  const std::string shown = Text(Form("PC1").lblDialer);
  // The shown caller is cut to at most 63 characters and carries no CR or LF. The megabyte status
  // text below is cut to at most 512.
  EXPECT_LE(shown.size(), 63u);
  EXPECT_EQ(shown.find_first_of("\r\n"), std::string::npos) << shown;
  Form("PC1").HandleNotify({NM_STATUS, "", "SERVER", std::string(1 << 20, 's')});
  EXPECT_LE(Text(Form("PC1").lblStatus).size(), 512u);

  // A request from such a "computer" is logged under a bounded, one-line name.
  lan_->Join(caller)->Post(NM_CONNECT, "");
  ASSERT_TRUE(WaitUntil([&] { return Form("SERVER").SessionUp(); }));
  Form("SERVER").ActDisConnectExecute();
  Settle();
  const std::vector<core::TSessionRow> rows = ServerLog();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_LE(rows[0].Caller.size(), 63u);
  EXPECT_EQ(rows[0].Caller.find_first_of("\r\n"), std::string::npos);
  // The clock never moved between the dial and the hang-up, so the logged session totals zero
  // seconds.
  EXPECT_EQ(core::TotalSeconds(rows), 0);
}

}  // namespace
}  // namespace app
