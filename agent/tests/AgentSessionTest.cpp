// The session protocol between copies: requests, the server's answers, what each copy
// shows, and what the server logs.
#include "agent/RasError.h"
#include "agent/RasHelpers.h"
#include "agent/SessionState.h"
#include "agent/UsageLog.h"
#include "agent/tests/SessionTestSupport.h"
#include "base/FormatDateTime.h"
#include "platform/tests/FileText.h"

#include <unistd.h>

#include "platform/tests/TestNames.h"

namespace agent {

// What a failed expectation shows of a packet.
void PrintTo(const TAgentPacket& p, std::ostream* os) {
  *os << "{" << p.MsgId << " to '" << p.Receiver << "' from '" << p.Dispatcher << "': '" << p.MSG
      << "'}";
}

namespace {

using platform::testing::ReadFileText;
using testing::ClientOptions;
using testing::ServerOptions;
using testing::SessionLanTest;

// A fixture for tests that run several copies over one simulated LAN. The helpers below build on
// the base fixture's Start, Session, View, Settle and WaitUntil, and the tests read the packets it
// records in packets_.
class SessionTest : public SessionLanTest {
 protected:
  // A server and a client, both idle.
  void StartServerAndClient() {
    // The server starts first, so the questions the client asks at start meet a server that can
    // answer them.
    Start("SERVER", ServerOptions());
    Start("PC1", ClientOptions());
  }

  // Asks for the line from `requester` and waits until every copy shows it up.
  void ConnectFrom(const std::string& requester) {
    // The request only sends NM_CONNECT. The line comes up later, once the server has dialed on
    // its own thread.
    Session(requester).RequestConnect();
    // Every copy in copies_ is checked, not just the requester, because each copy receives the
    // announcement separately. Settle then drains whatever is still in flight.
    ASSERT_TRUE(WaitUntil([&] {
      for (auto& [name, copy] : copies_) {
        if (!copy.session->SessionUp())
          return false;
      }
      return true;
    })) << "line not up";
    Settle();
  }

  // This compares the whole status text, so a copy showing a status text from the dialer counts as
  // neither On nor Off.
  bool Shows(const std::string& name, const char* status) { return View(name).Status == status; }
};

// With no server, nobody answers. After the start-up questions are cleared, the request itself is
// the only packet, and neither copy changes its view or gains an error.
TEST_F(SessionTest, ConnectOnAClientWithoutServerChangesNothing) {
  Start("PC1", ClientOptions());
  Start("PC2", ClientOptions());
  Settle();
  packets_.clear();  // their questions at start, which nobody answers
  Session("PC1").RequestConnect();
  Settle();
  // Exactly one NM_CONNECT and nothing else shows that only a server reacts to a request.
  ASSERT_EQ(Packets(NM_CONNECT).size(), 1u);
  EXPECT_EQ(packets_.size(), 1u);
  for (const char* name : {"PC1", "PC2"}) {
    EXPECT_TRUE(Shows(name, "Off")) << name;
    EXPECT_EQ(View(name).Error, "") << name;
    EXPECT_FALSE(View(name).SessionUp) << name;
  }
}

// On the server, the request goes out on its own bus and comes back to it, so the server dials for
// itself and is named as the caller.
TEST_F(SessionTest, ConnectOnTheServerDialsThroughItsOwnBroadcast) {
  Start("SERVER", ServerOptions());
  ConnectFrom("SERVER");
  TAgentSession& server = Session("SERVER");
  EXPECT_NE(server.Connection(), 0u);
  EXPECT_NE(agent::FindConnection("Office"), 0u);
  EXPECT_TRUE(Shows("SERVER", "On"));
  EXPECT_EQ(server.View().Caller, "SERVER");
  // The start is the fixture's clock at dial time, 10:00:00 on 5 December 2003, because now_ has
  // not moved.
  EXPECT_EQ(base::DateTimeToStr(server.StartTime()), "2003.12.5 10:00:00");
  EXPECT_TRUE(server.SessionUp());
  EXPECT_EQ(server.View().Icon, TrayIcon::On);
  EXPECT_EQ(server.View().Hint, "Nimbrel -- Connected by  SERVER");
  ASSERT_EQ(Packets(NM_CONNECTING).size(), 1u);
  // NM_CONNECTING goes to the asker, which here is the server itself.
  EXPECT_EQ(Packets(NM_CONNECTING)[0].Receiver, "SERVER");
  EXPECT_FALSE(Packets(NM_STATUS).empty());
}

TEST_F(SessionTest, ClientRequestIsDialedAndEveryCopyShowsTheCaller) {
  StartServerAndClient();
  Start("PC2", ClientOptions());
  ConnectFrom("PC1");
  for (const char* name : {"SERVER", "PC1", "PC2"}) {
    EXPECT_TRUE(Shows(name, "On")) << name;
    EXPECT_EQ(View(name).Caller, "PC1") << name;
  }
  // Only the requester hears that dialing started.
  ASSERT_EQ(Packets(NM_CONNECTING).size(), 1u);
  EXPECT_EQ(Packets(NM_CONNECTING)[0].Receiver, "PC1");
  EXPECT_EQ(Packets(NM_CONNECTING)[0].MSG, "PC1");
  // The last NM_CONNECTED has an empty receiver, so every copy takes it. That is why PC2, which
  // never asked, also shows PC1.
  EXPECT_EQ(Packets(NM_CONNECTED).back().Receiver, "");
}

TEST_F(SessionTest, SecondConnectWhileConnectedDialsNothingAndOnlyTellsTheAskerTheLine) {
  StartServerAndClient();
  ConnectFrom("PC1");
  // The handle is kept so the test can show that the extra requests dial nothing new.
  const auto connection = Session("SERVER").Connection();
  const std::size_t before = packets_.size();
  Session("SERVER").RequestConnect();
  Session("PC1").RequestConnect();
  Settle();
  // The two requests, and the line as it is for the client (it may have missed it).
  ASSERT_EQ(packets_.size(), before + 3);
  // The server's own request adds nothing beyond itself, so the only answer is the report
  // addressed to PC1.
  EXPECT_EQ(packets_.back().MsgId, NM_LINEREPORT);
  EXPECT_EQ(packets_.back().Receiver, "PC1");
  EXPECT_EQ(Session("SERVER").Connection(), connection);
  EXPECT_EQ(View("SERVER").Caller, "PC1");
}

TEST_F(SessionTest, LineConnectedOutsideIsAnnouncedWithoutDialing) {
  StartServerAndClient();
  // Dialing straight through the RAS layer, not through any copy, brings the Office line up
  // without the server knowing.
  const platform::ras::RASDIALPARAMSA params = agent::BuildDialParams("Office", "", "");
  platform::ras::HRASCONN outside = 0;
  ASSERT_EQ(platform::ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &outside), 0u);

  Session("PC1").RequestConnect();
  Settle();
  // The server finds the line already up, so it sends no NM_CONNECTING and only announces the
  // line, to "*".
  EXPECT_TRUE(Packets(NM_CONNECTING).empty());
  ASSERT_EQ(Packets(NM_CONNECTED).size(), 1u);
  // Nobody has asked through the program yet: the server names itself.
  EXPECT_EQ(Packets(NM_CONNECTED)[0].MSG, "SERVER");
  EXPECT_EQ(Packets(NM_CONNECTED)[0].Receiver, "*");
  // The server adopts the outside handle as its connection instead of dialing a second line.
  EXPECT_EQ(Session("SERVER").Connection(), outside);
  EXPECT_TRUE(Shows("PC1", "On"));
}

// After PC1's session ends, the shown caller stays PC1, so a line found up outside is announced
// with that last caller rather than with PC2, which asked.
TEST_F(SessionTest, LineConnectedOutsideIsAnnouncedWithTheCallerShownLast) {
  StartServerAndClient();
  Start("PC2", ClientOptions());
  ConnectFrom("PC1");
  Session("PC1").RequestDisconnect();
  Settle();
  const platform::ras::RASDIALPARAMSA params = agent::BuildDialParams("Office", "", "");
  platform::ras::HRASCONN outside = 0;
  ASSERT_EQ(platform::ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &outside), 0u);
  const std::size_t connectingBefore = Packets(NM_CONNECTING).size();

  Session("PC2").RequestConnect();
  Settle();
  // No new dial is made for PC2's request.
  EXPECT_EQ(Packets(NM_CONNECTING).size(), connectingBefore);
  EXPECT_EQ(Packets(NM_CONNECTED).back().MSG, "PC1");
  EXPECT_EQ(View("PC2").Caller, "PC1");
}

// RemainText shows the time elapsed, not the time left, as hours, minutes and seconds without
// padding.
TEST_F(SessionTest, RemainLabelCountsTheSessionSeconds) {
  Start("SERVER", ServerOptions());
  ConnectFrom("SERVER");
  TAgentSession& server = Session("SERVER");
  EXPECT_EQ(server.RemainText(), "0:0:0");
  for (const char* expected : {"0:0:1", "0:0:2", "0:0:3"}) {
    // now_ counts days, so one second is one over the seconds per day, and each step moves the
    // text on by one second.
    now_ += 1 / base::kSecsPerDay;
    EXPECT_EQ(server.RemainText(), expected);
  }
  // Setting the clock an hour past StartTime gives "1:0:0": hours take one digit here and nothing
  // is zero-padded.
  now_ = server.StartTime() + 3600 / base::kSecsPerDay;
  EXPECT_EQ(server.RemainText(), "1:0:0");
}

TEST_F(SessionTest, ClientDisconnectShowsDisconnectingThereAndLogsOneLineOnTheServer) {
  StartServerAndClient();
  Start("PC2", ClientOptions());
  ConnectFrom("PC1");
  // 3725 seconds is 1 hour, 2 minutes and 5 seconds, which is the 1:2:5 in the logged row below.
  now_ += 3725 / base::kSecsPerDay;
  Session("PC1").RequestDisconnect();
  Settle();

  // NM_DISCONNECTING goes to the asker alone, while NM_DISCONNECTED carries the caller of the
  // session that ended.
  ASSERT_EQ(Packets(NM_DISCONNECTING).size(), 1u);
  EXPECT_EQ(Packets(NM_DISCONNECTING)[0].Receiver, "PC1");
  ASSERT_EQ(Packets(NM_DISCONNECTED).size(), 1u);
  EXPECT_EQ(Packets(NM_DISCONNECTED)[0].MSG, "PC1");
  EXPECT_EQ(agent::FindConnection("Office"), 0u);
  for (const char* name : {"SERVER", "PC1", "PC2"}) {
    EXPECT_TRUE(Shows(name, "Off")) << name;
    EXPECT_FALSE(Session(name).SessionUp()) << name;
    EXPECT_EQ(View(name).Icon, TrayIcon::Off) << name;
    EXPECT_EQ(View(name).Hint, "Nimbrel -- No connect") << name;
    // The caller and the start stay on show.
    EXPECT_EQ(View(name).Caller, "PC1") << name;
  }

  // Only the server writes the month file, named M followed by the year and month. Each row holds
  // the start, the caller and the duration, and ends with CRLF.
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200312.log"), "2003.12.5 10:00:00,PC1,1:2:5\r\n");
  // The server's TotalSeconds and Rows reflect the new row as soon as it is logged.
  EXPECT_EQ(View("SERVER").TotalSeconds, 3725);
  ASSERT_EQ(View("SERVER").Rows->size(), 1u);
  // Clients showed the whole session but never log it.
  for (const char* name : {"PC1", "PC2"}) {
    EXPECT_FALSE(std::filesystem::exists(Folder(name) / "M200312.log")) << name;
    EXPECT_TRUE(View(name).Rows->empty()) << name;
  }
}

TEST_F(SessionTest, DisconnectingShowsOnlyOnTheRequester) {
  StartServerAndClient();
  Start("PC2", ClientOptions());
  ConnectFrom("PC1");
  // Hand the answers over one by one to see the display between them.
  Session("PC1").RequestDisconnect();
  // The tap replaces plain recording, so it records each packet itself to keep Packets() working.
  // The checks run at the moment NM_DISCONNECTED is delivered, before later packets change the
  // views.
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
  // The second argument, 21, is the day on which a new log month begins.
  Start("SERVER", ServerOptions("Office", 21));
  // The clock is set ten seconds before the start day begins.
  now_ = base::EncodeDateTime(2003, 12, 20, 23, 59, 50, 0);
  ConnectFrom("SERVER");
  // Fifteen seconds after connecting, the clock is now on the start day.
  now_ = base::EncodeDateTime(2003, 12, 21, 0, 0, 5, 0);
  Session("SERVER").RequestDisconnect();
  Settle();
  // The row keeps its start date of 20 December, yet the file follows the end of the session. An
  // end on or after 21 December falls in the month named 200401, and the duration is 15 seconds,
  // shown as 0:0:15.
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200401.log"),
            "2003.12.20 23:59:50,SERVER,0:0:15\r\n");
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "M200312.log"));
}

// Closing a copy neither hangs up the line nor logs a session, and no disconnect is announced.
TEST_F(SessionTest, ClosingWhileConnectedLeavesTheLineUpAndLogsNothing) {
  Start("SERVER", ServerOptions());
  ConnectFrom("SERVER");
  Close("SERVER");
  EXPECT_NE(agent::FindConnection("Office"), 0u);
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "M200312.log"));
  EXPECT_TRUE(Packets(NM_DISCONNECTED).empty());
}

// With an empty entry name, the server answers only the requester with an error text and dials
// nothing.
TEST_F(SessionTest, NoEntrySelectedAnswersTheRequesterOnly) {
  Start("SERVER", ServerOptions(""));
  Start("PC1", ClientOptions());
  Start("PC2", ClientOptions());
  Session("PC1").RequestConnect();
  Settle();
  EXPECT_EQ(View("PC1").Error, "Parameters are incorrect.");
  EXPECT_EQ(View("PC2").Error, "");
  EXPECT_EQ(View("SERVER").Error, "");
  EXPECT_EQ(agent::FindConnection("Office"), 0u);
  // The next notification clears it.
  Session("PC2").RequestDisconnect();
  Settle();
  EXPECT_EQ(View("PC1").Error, "");
}

// The phone book entry makes the fake dial end busy. The error must reach every copy, while the
// server keeps the connection handle.
TEST_F(SessionTest, DialErrorReachesEveryCopyAndTheServerKeepsTheLineUntilAskedToDrop) {
  WritePhoneBook(Entry("Office", "Outcome=busy\n"));
  StartServerAndClient();
  Session("PC1").RequestConnect();
  // The server applies its own announcement once the dial thread has handed it over.
  ASSERT_TRUE(
      WaitUntil([&] { return !Packets(NM_ERROR).empty() && !View("SERVER").Error.empty(); }));
  Settle();
  // The error is broadcast with an empty receiver, so every copy shows the same text.
  EXPECT_EQ(Packets(NM_ERROR)[0].Receiver, "");
  EXPECT_FALSE(View("PC1").Error.empty());
  EXPECT_EQ(View("SERVER").Error, View("PC1").Error);
  // A failed dial still leaves the server holding a connection handle.
  EXPECT_NE(Session("SERVER").Connection(), 0u);

  // A connect request dials nothing while the failed line is held (the asker hears the
  // line is down, and keeps the error); a disconnect frees it.
  const std::size_t before = packets_.size();
  Session("PC1").RequestConnect();
  Settle();
  // The two packets are the request and a line report to PC1. The report says the line is down and
  // still names PC1 as the caller.
  ASSERT_EQ(packets_.size(), before + 2);
  EXPECT_EQ(packets_.back().MSG, "1;down;0;0;PC1");
  EXPECT_EQ(View("PC1").Error, View("SERVER").Error);
  Session("PC1").RequestDisconnect();
  Settle();
  // Only a disconnect releases the held handle.
  EXPECT_EQ(Session("SERVER").Connection(), 0u);
  EXPECT_TRUE(Shows("PC1", "Off"));
}

// DropAfter makes the fake line drop by itself soon after it comes up.
TEST_F(SessionTest, LineThatDropsByItselfIsShownDownEverywhereAndLogged) {
  WritePhoneBook(Entry("Office", "DropAfter=1\n"));
  StartServerAndClient();
  ConnectFrom("PC1");
  ASSERT_TRUE(
      WaitUntil([&] { return !Session("SERVER").SessionUp() && !Session("PC1").SessionUp(); }));
  ASSERT_EQ(Packets(NM_DISCONNECTED).size(), 1u);
  // A line that dropped by itself is announced without a caller name.
  EXPECT_EQ(Packets(NM_DISCONNECTED)[0].MSG, "");
  EXPECT_EQ(Session("SERVER").Connection(), 0u);
  EXPECT_TRUE(Shows("PC1", "Off"));
  std::vector<agent::TSessionRow> rows;
  // The test checks that the file reads and counts its rows rather than comparing text, since the
  // duration depends on when the drop was noticed.
  ASSERT_TRUE(agent::ReadLogFile((Folder("SERVER") / "M200312.log").string(), rows));
  EXPECT_EQ(rows.size(), 1u);
  // The server takes the next request as a new dial.
  ConnectFrom("PC1");
  EXPECT_NE(Session("SERVER").Connection(), 0u);
}

TEST_F(SessionTest, LineHungUpOutsideIsShownDownEverywhereAndLoggedWithItsTrueLength) {
  StartServerAndClient();
  ConnectFrom("PC1");
  now_ += 60 / base::kSecsPerDay;
  // nimbrelctl line hangup, say, on the server's machine.
  HangUpAsAnotherProcess(Session("SERVER").Connection());
  ASSERT_TRUE(
      WaitUntil([&] { return !Session("SERVER").SessionUp() && !Session("PC1").SessionUp(); }));
  Settle();
  EXPECT_EQ(Packets(NM_DISCONNECTED).size(), 1u);
  EXPECT_EQ(Session("SERVER").Connection(), 0u);
  EXPECT_TRUE(Shows("PC1", "Off"));
  // 60 seconds on the clock give 0:1:0. The duration runs until the hang-up was noticed.
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200312.log"), "2003.12.5 10:00:00,PC1,0:1:0\r\n");
  // The next request dials again.
  ConnectFrom("PC1");
  EXPECT_NE(Session("SERVER").Connection(), 0u);
}

TEST_F(SessionTest, ASessionThatCannotBeLoggedIsNotShownTheUserIsToldAndItIsWrittenLater) {
  StartServerAndClient();
  // The month's log cannot be written: a folder stands where the file would be.
  const std::filesystem::path log = Folder("SERVER") / "M200312.log";
  std::filesystem::create_directories(log);
  ConnectFrom("PC1");
  now_ += 60 / base::kSecsPerDay;
  Session("PC1").RequestDisconnect();
  Settle();
  // The session that could not be logged is neither listed nor counted, and the view shows the
  // line down.
  EXPECT_FALSE(View("SERVER").SessionUp);
  EXPECT_TRUE(View("SERVER").Rows->empty());
  EXPECT_EQ(View("SERVER").TotalSeconds, 0);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find(log.string()), std::string::npos) << warnings_[0];
  EXPECT_NE(warnings_[0].find("Is a directory"), std::string::npos) << warnings_[0];

  // Once the file can be written, the kept line goes first, then the next session's.
  std::filesystem::remove(log);
  ConnectFrom("PC1");
  now_ += 30 / base::kSecsPerDay;
  Session("PC1").RequestDisconnect();
  Settle();
  // The kept row goes first, with its 60 seconds. The second session starts at 10:01:00 because
  // the clock had moved 60 seconds, and it lasts 30.
  EXPECT_EQ(ReadFileText(log), "2003.12.5 10:00:00,PC1,0:1:0\r\n2003.12.5 10:01:00,PC1,0:0:30\r\n");
  EXPECT_EQ(View("SERVER").Rows->size(), 2u);
  // 60 + 30 = 90 once both rows are in the file.
  EXPECT_EQ(View("SERVER").TotalSeconds, 90);
  // The later successful write adds no second warning.
  EXPECT_EQ(warnings_.size(), 1u);
}

// Closing the server warns with the row text of each session still held. The duration is 0:0:0
// because the clock never moved.
TEST_F(SessionTest, SessionsStillUnloggedAtTheEndAreShownToTheUserToNote) {
  StartServerAndClient();
  std::filesystem::create_directories(Folder("SERVER") / "M200312.log");
  ConnectFrom("PC1");
  Session("PC1").RequestDisconnect();
  Settle();
  warnings_.clear();
  Close("SERVER");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("2003.12.5 10:00:00,PC1,0:0:0"), std::string::npos) << warnings_[0];
}

// A folder stands where the month log should be.
TEST_F(SessionTest, AMonthLogThatCannotBeReadIsNamedWithTheReasonOnce) {
  // A folder where the log should be: it opens, and no read succeeds.
  std::filesystem::create_directories(Folder("SERVER") / "M200312.log");
  Start("SERVER", ServerOptions());
  Settle();
  EXPECT_TRUE(View("SERVER").Rows->empty());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find((Folder("SERVER") / "M200312.log").string()), std::string::npos);
  EXPECT_NE(warnings_[0].find("Is a directory"), std::string::npos) << warnings_[0];
  // Reloading the same month does not warn again about the same file.
  Session("SERVER").LoadMonthLog(now_);
  Settle();
  EXPECT_EQ(warnings_.size(), 1u);
  // A month without a file yet is no fault.
  Start("PC1", ClientOptions());
  Settle();
  EXPECT_EQ(warnings_.size(), 1u);
}

// Two of the four lines do not parse. The two good rows of 60 and 30 seconds give a total of 90.
TEST_F(SessionTest, ADamagedLogIsShownWithoutItsBadLinesAndTheUserToldOncePerFile) {
  std::filesystem::create_directories(Folder("SERVER"));
  std::ofstream(Folder("SERVER") / "M200312.log", std::ios::binary)
      << "2003.12.1 08:00:00,PC1,0:1:0\r\n\x01\x02garbage\r\n2003.12.2 08:00:00,PC2,0:0:30\r\n"
         "not,a,session\r\n";
  Start("SERVER", ServerOptions());
  Settle();
  EXPECT_EQ(View("SERVER").Rows->size(), 2u);
  EXPECT_EQ(View("SERVER").TotalSeconds, 90);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find((Folder("SERVER") / "M200312.log").string()), std::string::npos);
  // The warning names the first bad line and the number of bad lines.
  EXPECT_NE(warnings_[0].find("line 2 (2 in all)"), std::string::npos) << warnings_[0];
  Session("SERVER").LoadMonthLog(now_);
  Settle();
  EXPECT_EQ(warnings_.size(), 1u);
}

// An error stays on show until the next packet. A code the copy does not know only clears the
// error and leaves the status as it was.
TEST_F(SessionTest, UnknownCodesOnlyClearTheError) {
  Start("PC1", ClientOptions());
  Session("PC1").HandleNotify({NM_ERROR, "", "X", "boom"});
  EXPECT_EQ(View("PC1").Error, "boom");
  Session("PC1").HandleNotify({4140, "", "X", "text"});
  EXPECT_EQ(View("PC1").Error, "");
  EXPECT_TRUE(Shows("PC1", "Off"));
}

TEST_F(SessionTest, StatusTextsReplaceConnecting) {
  Start("PC1", ClientOptions());
  Session("PC1").HandleNotify({NM_CONNECTING, "PC1", "SERVER", "PC1"});
  EXPECT_TRUE(Shows("PC1", "Connecting"));
  EXPECT_EQ(View("PC1").Icon, TrayIcon::Cycling);
  EXPECT_EQ(View("PC1").Caller, "PC1");
  Session("PC1").HandleNotify({NM_STATUS, "", "SERVER", "Port has been opened"});
  EXPECT_TRUE(Shows("PC1", "Port has been opened"));
  // A repeated announcement restarts the session clock.
  Session("PC1").HandleNotify({NM_CONNECTED, "", "SERVER", "PC1"});
  now_ += 10 / base::kSecsPerDay;
  // The second NM_CONNECTED, ten seconds later, sets StartTime to the new now_ rather than keeping
  // the first.
  Session("PC1").HandleNotify({NM_CONNECTED, "", "SERVER", "PC1"});
  EXPECT_EQ(Session("PC1").StartTime(), now_);
}

// --- copies that start while the line is up -------------------------------------------

TEST_F(SessionTest, ClientStartedWhileTheLineIsUpShowsTheCallerAndStartAtOnce) {
  StartServerAndClient();
  ConnectFrom("PC1");
  // This is remembered so the restarted copies can be compared with the real start, not with their
  // own start times.
  const base::TDateTime start = now_;
  now_ += 90 / base::kSecsPerDay;
  Start("PC1", ClientOptions());  // PC1 restarts
  Start("PC2", ClientOptions());
  Settle();
  for (const char* name : {"PC1", "PC2"}) {
    EXPECT_TRUE(Shows(name, "On")) << name;
    EXPECT_TRUE(View(name).SessionUp) << name;
    EXPECT_EQ(View(name).Caller, "PC1") << name;
    EXPECT_EQ(View(name).Icon, TrayIcon::On) << name;
    EXPECT_EQ(base::DateTimeToStr(View(name).Start), base::DateTimeToStr(start)) << name;
    // 90 seconds since the start give 0:1:30.
    EXPECT_EQ(Session(name).RemainText(), "0:1:30") << name;
  }
  // Each asked every copy, and the server answered each asker alone; only its report at
  // its own start went to every copy.
  std::vector<std::string> receivers;
  for (const TAgentPacket& report : Packets(NM_LINEREPORT))
    receivers.push_back(report.Receiver);
  // PC1 first asked twice: when it started, and when the server's start report (sent
  // before, delivered after) reached it.
  EXPECT_EQ(receivers, (std::vector<std::string>{"*", "PC1", "PC1", "PC1", "PC2"}));
  // There are four questions: PC1 twice at first, PC1 again after restarting, and PC2 once. Each
  // is answered to the asker alone.
  EXPECT_EQ(Packets(NM_QUERYLINE).size(), 4u);
  // Asking changes nothing on the server.
  EXPECT_EQ(base::DateTimeToStr(View("SERVER").Start), base::DateTimeToStr(start));
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "M200312.log"));
}

// A copy cut off from the LAN misses changes to the line and picks them up only when CheckLine
// asks the server.
TEST_F(SessionTest, ACopyCutOffWhileTheLineChangedCatchesUpAtTheNextCheck) {
  StartServerAndClient();
  Start("PC2", ClientOptions());
  Settle();
  // This runs CheckLine on every copy, then Settle, so the answers arrive before the checks.
  const auto checkEveryCopy = [&] {
    for (auto& [name, copy] : copies_)
      copy.session->CheckLine();
    Settle();
  };

  // PC2 hears nothing while it is cut off.
  lan_->CutOff("PC2", true);
  Session("SERVER").RequestConnect();
  ASSERT_TRUE(WaitUntil([&] { return View("SERVER").SessionUp; }));
  Settle();
  lan_->CutOff("PC2", false);
  // Back on the LAN, PC2 still shows Off until something asks the server.
  EXPECT_TRUE(Shows("PC2", "Off"));
  EXPECT_FALSE(Session("PC2").WatchesLine());  // it has no timer to find out by itself
  // 40 seconds pass before the check, which is the 0:0:40 the server later logs.
  now_ += 40 / base::kSecsPerDay;
  checkEveryCopy();
  EXPECT_TRUE(Shows("PC2", "On"));
  EXPECT_EQ(View("PC2").Caller, "SERVER");
  // The start shown is the server's, not the time at which PC2 learned of the line.
  EXPECT_EQ(base::DateTimeToStr(View("PC2").Start), "2003.12.5 10:00:00");

  // Told again, the start on show stays as it was.
  const base::TDateTime shownStart = View("PC2").Start;
  // Less than a second later, a second report must not move the start on show.
  now_ += 0.6 / base::kSecsPerDay;
  checkEveryCopy();
  EXPECT_EQ(View("PC2").Start, shownStart);

  lan_->CutOff("PC2", true);
  Session("PC1").RequestDisconnect();
  Settle();
  lan_->CutOff("PC2", false);
  // PC2 missed the hang-up and still shows On.
  EXPECT_TRUE(Shows("PC2", "On"));
  checkEveryCopy();
  EXPECT_TRUE(Shows("PC2", "Off"));
  // Once PC2 sees the line down, it stops watching.
  EXPECT_FALSE(Session("PC2").WatchesLine());
  // Logged once, by the server alone.
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200312.log"), "2003.12.5 10:00:00,SERVER,0:0:40\r\n");
  EXPECT_FALSE(std::filesystem::exists(Folder("PC2") / "M200312.log"));

  // With the line down nobody checks, so nothing is sent.
  const std::size_t sent = packets_.size();
  checkEveryCopy();
  EXPECT_EQ(packets_.size(), sent);
}

// Each report from a server start makes a client ask about the line, but a flood of such reports
// gets only a bounded number of questions.
TEST_F(SessionTest, AClientMakesItselfKnownToEachServerStartWithinABoundedNumberOfQuestions) {
  Start("PC1", ClientOptions());
  Settle();
  const std::size_t asked = Packets(NM_QUERYLINE).size();
  // Many starts in a row, or anyone sending such reports: a few questions at once ...
  const std::unique_ptr<TAgentBus> server = lan_->Join("SERVER");
  for (int start = 0; start < 20; ++start)
    server->Send(NM_LINEREPORT, "*", "1;down;0;0;");
  Settle();
  // Twenty reports give only four questions at once.
  EXPECT_EQ(Packets(NM_QUERYLINE).size(), asked + 4);
  // ... and the one the last start is owed at the next check, with no timer left after.
  ASSERT_TRUE(Session("PC1").WatchesLine());
  Session("PC1").CheckLine();
  Settle();
  // One more question follows at the check, for the last start.
  EXPECT_EQ(Packets(NM_QUERYLINE).size(), asked + 5);
  EXPECT_FALSE(Session("PC1").WatchesLine());
  // A period later it asks at once again.
  now_ += 11 / base::kSecsPerDay;
  // Eleven seconds later the limit no longer holds, so a single report is met with a question at
  // once.
  server->Send(NM_LINEREPORT, "*", "1;down;0;0;");
  Settle();
  EXPECT_EQ(Packets(NM_QUERYLINE).size(), asked + 6);
}

// A copy that asks with an out-of-date view is shown the real line, instead of triggering a second
// dial or a hang-up.
TEST_F(SessionTest, ARequestFromACopyThatMissedTheChangeShowsItTheLine) {
  StartServerAndClient();
  Start("PC2", ClientOptions());
  Settle();
  lan_->CutOff("PC2", true);
  Session("PC1").RequestConnect();
  // The server applies its own news after sending it: wait for both.
  ASSERT_TRUE(WaitUntil([&] { return View("SERVER").SessionUp && View("PC1").SessionUp; }));
  Settle();
  lan_->CutOff("PC2", false);
  Session("PC2").RequestConnect();  // its user sees Off and asks
  Settle();
  EXPECT_TRUE(Shows("PC2", "On"));
  EXPECT_EQ(View("PC2").Caller, "PC1");
  EXPECT_EQ(Packets(NM_CONNECTING).size(), 1u);  // no second dial

  lan_->CutOff("PC2", true);
  Session("PC1").RequestDisconnect();
  Settle();
  lan_->CutOff("PC2", false);
  Session("PC2").RequestDisconnect();  // its user sees On and asks
  Settle();
  EXPECT_TRUE(Shows("PC2", "Off"));
  // Only the one real disconnect is announced.
  EXPECT_EQ(Packets(NM_DISCONNECTED).size(), 1u);
}

// A restarted server finds its line up, takes it over and recovers the caller and start it saved,
// so the logged row covers the whole session.
TEST_F(SessionTest, ServerRestartedWhileItsLineIsUpTakesItUpAndLogsItsTrueCallerAndStart) {
  StartServerAndClient();
  ConnectFrom("PC1");
  Close("SERVER");  // killed or ended: the line stays up
  ASSERT_NE(FindConnection("Office"), 0u);
  // 60 seconds pass while no server runs. With 30 more before the disconnect, the row reads
  // 0:1:30.
  now_ += 60 / base::kSecsPerDay;
  Start("SERVER", ServerOptions());
  Start("PC2", ClientOptions());
  Settle();
  EXPECT_TRUE(View("SERVER").SessionUp);
  EXPECT_NE(Session("SERVER").Connection(), 0u);
  EXPECT_EQ(View("SERVER").Caller, "PC1");
  EXPECT_EQ(base::DateTimeToStr(View("SERVER").Start), "2003.12.5 10:00:00");
  EXPECT_EQ(Packets(NM_CONNECTED).back().MSG, "PC1");
  EXPECT_TRUE(Shows("PC2", "On"));
  EXPECT_EQ(View("PC2").Caller, "PC1");

  // Its Off works, and the session is logged once, whole.
  now_ += 30 / base::kSecsPerDay;
  Session("PC2").RequestDisconnect();
  Settle();
  EXPECT_EQ(FindConnection("Office"), 0u);
  EXPECT_TRUE(Shows("PC1", "Off"));
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200312.log"), "2003.12.5 10:00:00,PC1,0:1:30\r\n");
  // The session state file is gone once the session is logged, so the next start finds nothing to
  // take up.
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "session.ini"));
  Close("SERVER");
  Start("SERVER", ServerOptions());
  Settle();
  EXPECT_FALSE(View("SERVER").SessionUp);
  // The next restart leaves the file unchanged, so the session is not logged twice.
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200312.log"), "2003.12.5 10:00:00,PC1,0:1:30\r\n");
}

TEST_F(SessionTest, ALineThatWentDownWhileNoServerRanIsLoggedUntilTheServerNoticedAndTheUserTold) {
  StartServerAndClient();
  ConnectFrom("PC1");
  Close("SERVER");
  HangUpAsAnotherProcess(FindConnection("Office"));
  // The closed server's watch of that line reports the hang-up, to nobody, within three
  // of its looks around; it must not reach a session dialing later in this process.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  now_ += 600 / base::kSecsPerDay;
  Start("SERVER", ServerOptions());
  Settle();
  EXPECT_FALSE(View("SERVER").SessionUp);
  // The new server noticed 600 seconds after the start, so the row reads 0:10:0.
  EXPECT_EQ(ReadFileText(Folder("SERVER") / "M200312.log"), "2003.12.5 10:00:00,PC1,0:10:0\r\n");
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("went down while Nimbrel was not running"), std::string::npos)
      << warnings_[0];
  // Told once: the next start has nothing left to log.
  Close("SERVER");
  Start("SERVER", ServerOptions());
  Settle();
  EXPECT_EQ(warnings_.size(), 1u);
}

TEST_F(SessionTest, AServerKilledWhileDialingKnowsWhoAskedAndForgetsADialThatFailed) {
  std::filesystem::create_directories(Folder("SERVER"));
  // The folder is passed with a trailing slash. WriteSessionState is asserted false, so false is
  // its result on success. The record names the entry, the caller PC1 and the dial time, as a
  // server killed mid-dial would leave them.
  const std::string state = SessionStateFileName(Folder("SERVER").string() + "/");
  const base::TDateTime dialed = now_;
  // Killed mid-dial; the line came up all the same.
  ASSERT_FALSE(WriteSessionState(state, {"Office", "PC1", dialed, false}));
  const platform::ras::RASDIALPARAMSA params = BuildDialParams("Office", "", "");
  platform::ras::HRASCONN line = 0;
  ASSERT_EQ(platform::ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &line), 0u);
  now_ += 10 / base::kSecsPerDay;
  Start("SERVER", ServerOptions());
  Settle();
  EXPECT_EQ(View("SERVER").Caller, "PC1");
  // The start is the saved dial time, not the restart ten seconds later.
  EXPECT_EQ(View("SERVER").Start, dialed);
  Close("SERVER");

  // Killed mid-dial; the line never came up: no session, nothing to tell the user, and
  // the copies that saw it connecting see it down.
  HangUpEverything();
  // The same record is written again, now with no line up after HangUpEverything.
  ASSERT_FALSE(WriteSessionState(state, {"Office", "PC1", dialed, false}));
  Start("PC1", ClientOptions());
  Settle();
  // A short-lived bus named SERVER makes PC1 show a dial in progress.
  lan_->Join("SERVER")->Send(NM_CONNECTING, "*", "PC1");
  Settle();
  ASSERT_TRUE(Shows("PC1", "Connecting"));
  Start("SERVER", ServerOptions());
  Settle();
  // The restarted server reports the line down, so PC1 leaves Connecting.
  EXPECT_TRUE(Shows("PC1", "Off"));
  EXPECT_FALSE(View("SERVER").SessionUp);
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "M200312.log"));
  // The record of the dial that never came up is removed. No warning follows, since no session
  // ran.
  EXPECT_FALSE(std::filesystem::exists(state));
  EXPECT_TRUE(warnings_.empty());
}

// A busy dial must not leave a session state file behind.
TEST_F(SessionTest, AFailedDialLeavesNoSessionFile) {
  WritePhoneBook(Entry("Office", "Outcome=busy\n"));
  StartServerAndClient();
  Session("PC1").RequestConnect();
  ASSERT_TRUE(WaitUntil([&] { return !View("SERVER").Error.empty(); }));
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "session.ini"));
}

TEST_F(SessionTest, ADialHungUpOutsideEndsOnEveryCopyWithoutAnErrorOrASession) {
  WritePhoneBook(Entry("Office", "DelayConnectDevice=60000\n"));
  StartServerAndClient();
  Session("PC1").RequestConnect();
  ASSERT_TRUE(WaitUntil([&] { return !Packets(NM_STATUS).empty(); }));
  // nimbrelctl line hangup while the server dials: no copy may wait out the minute.
  HangUpAsAnotherProcess(Session("SERVER").Connection());
  ASSERT_TRUE(WaitUntil([&] { return !Packets(NM_DISCONNECTED).empty(); }));
  Settle();
  for (const char* name : {"SERVER", "PC1"}) {
    EXPECT_TRUE(Shows(name, "Off")) << name;
    EXPECT_EQ(View(name).Error, "") << name;
  }
  // The handle is released and no session file remains, so nothing is taken up at the next start.
  EXPECT_EQ(Session("SERVER").Connection(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Folder("SERVER") / "session.ini"));
}

// A line that was up before any server started is taken up under the server's own name, with the
// clock's time as its start.
TEST_F(SessionTest, ALineDialedOutsideIsTakenUpUnderTheServersName) {
  const platform::ras::RASDIALPARAMSA params = BuildDialParams("Office", "", "");
  platform::ras::HRASCONN outside = 0;
  ASSERT_EQ(platform::ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &outside), 0u);
  Start("SERVER", ServerOptions());
  Settle();
  EXPECT_EQ(Session("SERVER").Connection(), outside);
  EXPECT_EQ(View("SERVER").Caller, "SERVER");
  EXPECT_EQ(base::DateTimeToStr(View("SERVER").Start), "2003.12.5 10:00:00");
}

TEST_F(SessionTest, TheReportCarriesTheServersMonthTotal) {
  StartServerAndClient();
  ConnectFrom("PC1");
  now_ += 3725 / base::kSecsPerDay;
  Session("PC1").RequestDisconnect();
  Settle();
  ConnectFrom("PC1");
  now_ += 5 / base::kSecsPerDay;
  // The month total comes from the logged rows, 3725 seconds from the first session. The second
  // session's 5 seconds show only as the elapsed time.
  const ipc::TLineReport report = Session("SERVER").Report();
  EXPECT_EQ(report.State, ipc::LineState::Up);
  EXPECT_EQ(report.Caller, "PC1");
  EXPECT_EQ(report.ElapsedSeconds, 5);
  EXPECT_EQ(report.MonthTotalSeconds, 3725);
  // A client keeps no log and says so.
  EXPECT_EQ(Session("PC1").Report().MonthTotalSeconds, std::nullopt);
  EXPECT_EQ(Session("PC1").Report().State, ipc::LineState::Up);
}

// --- one copy: a packet in, the packets out and the view ------------------------------

// A bus that records what a copy sends and hears only what the test hands it.
class RecordingBus : public TAgentBus {
 public:
  // hears defaults to true. Passing false makes the copy under test act as one that cannot hear
  // the LAN.
  explicit RecordingBus(bool hears = true) : hears_(hears) {}
  void SetHandler(Handler handler) override { handler_ = std::move(handler); }
  // Post is a Send with an empty receiver, so broadcast and addressed packets land in the same
  // list.
  void Post(int32_t code, const std::string& text) override { Send(code, "", text); }
  void Send(int32_t code, const std::string& receiver, const std::string& text) override {
    // Every packet is stamped as sent by SERVER, the name ComputerName gives.
    sent.push_back({code, receiver, "SERVER", text});
  }
  std::string ComputerName() const override { return "SERVER"; }
  bool Hears() const override { return hears_; }

  std::vector<TAgentPacket> sent;

 private:
  bool hears_;
  Handler handler_;
};

// One row of the table: the copy's role and entry, what finding, dialing and hanging up return,
// the packets handled first, the packet under test, and the packets and view that must follow.
struct ProtocolCase {
  const char* name;
  bool server;
  const char* entry;
  HRASCONN lineAtStart;  // what finding the entry's line gives; a server takes it up
  DWORD dialError;
  std::vector<TAgentPacket> before;  // handled before, and what they sent forgotten
  TAgentPacket in;
  std::vector<TAgentPacket> out;
  const char* status;
  const char* caller;
  const char* error;
  TrayIcon icon;
  DWORD hangUpError = 0;  // what hanging up gives
  friend void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }
};

// A non-zero handle that Find returns for a line already up. Dial always gives 9, so a found line
// can be told from a dialed one.
constexpr HRASCONN kUp = 7;

class ProtocolTest : public ::testing::TestWithParam<ProtocolCase> {
 protected:
  // StartUnits runs once for the suite, before any dates are formatted.
  static void SetUpTestSuite() { base::StartUnits(); }
};

TEST_P(ProtocolTest, PacketInGivesPacketsOutAndTheView) {
  const ProtocolCase& c = GetParam();
  RecordingBus bus;
  HRASCONN line = c.lineAtStart;
  std::vector<HRASCONN> hungUp;
  TSessionEnvironment environment;
  environment.Bus = &bus;
  // The clock is fixed, so every elapsed time in the cases is 0.
  environment.Clock = [] { return base::EncodeDateTime(2003, 12, 5, 10, 0, 0, 0); };
  // LogDir sits under the test temp folder, named per process, and ends in a slash like the other
  // LogDir values.
  environment.LogDir = ::testing::TempDir() + "/protocol-" + std::to_string(::getpid()) + "/";
  // Find returns whatever line holds, so a successful hang-up makes the line disappear.
  environment.Line.Find = [&](const std::string&) { return line; };
  // Dial checks that it was given the case's entry, then always sets handle 9 and returns the
  // case's error.
  environment.Line.Dial = [&](const RASDIALPARAMSA& params, HRASCONN& connection) {
    EXPECT_EQ(std::string(params.szEntryName), c.entry);
    connection = 9;
    return c.dialError;
  };
  // Each hang-up is recorded. Only a zero error clears line, so after a failed hang-up Find still
  // gives kUp.
  environment.Line.HangUp = [&](HRASCONN connection) {
    hungUp.push_back(connection);
    if (c.hangUpError == 0)
      line = 0;
    return c.hangUpError;
  };
  TAgentSession session(std::move(environment));
  // Options are set before Start, since a server takes up a line found at start.
  session.SetOptions(c.server ? ServerOptions(c.entry) : ClientOptions());
  session.Start();
  for (const TAgentPacket& packet : c.before)
    session.HandleNotify(packet);
  // What was sent at start and for the earlier packets is dropped, so sent holds only the answer
  // to the packet under test.
  bus.sent.clear();
  const std::size_t rowsBefore = session.View().Rows->size();

  session.HandleNotify(c.in);
  EXPECT_EQ(bus.sent, c.out);
  EXPECT_EQ(session.View().Status, c.status);
  EXPECT_EQ(session.View().Caller, c.caller);
  EXPECT_EQ(session.View().Error, c.error);
  EXPECT_EQ(session.View().Icon, c.icon);
  // Cycling means a dial or hang-up is in progress, so SessionUp is checked only against On and
  // Off.
  if (c.icon != TrayIcon::Cycling) {
    EXPECT_EQ(session.View().SessionUp, c.icon == TrayIcon::On);
  }
  // A refused dial and a disconnect leave no line held.
  if (c.dialError != 0 || (c.in.MsgId == NM_DISCONNECT && c.hangUpError == 0)) {
    EXPECT_EQ(session.Connection(), 0u);
  }
  // A line that would not go is still held, and no session is logged for it.
  if (c.hangUpError != 0) {
    // A failed hang-up leaves line at kUp, and the session keeps it as its connection.
    EXPECT_EQ(session.Connection(), line);
    EXPECT_EQ(session.View().Rows->size(), rowsBefore);
  }
}

// An announcement from SERVER naming PC1. It puts a client into a session before the packet under
// test.
const TAgentPacket kConnectedByPc1{NM_CONNECTED, "", "SERVER", "PC1"};

// Each case is one copy handling one packet. When Find gives kUp, the server takes the line up at
// start under its own name. A request is then answered by a report to the asker with both counts
// at 0, since the clock is fixed and nothing is logged.
INSTANTIATE_TEST_SUITE_P(
    Session, ProtocolTest,
    ::testing::Values(ProtocolCase{"ServerDialsARequestAndTellsTheRequester",
                                   true,
                                   "Office",
                                   0,
                                   0,
                                   {},
                                   {NM_CONNECT, "", "PC1", "PC1"},
                                   {{NM_CONNECTING, "PC1", "SERVER", "PC1"}},
                                   "Off",
                                   "PC1",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ServerWithoutAnEntryAnswersTheRequesterOnly",
                                   true,
                                   "",
                                   0,
                                   0,
                                   {},
                                   {NM_CONNECT, "", "PC1", "PC1"},
                                   {{NM_ERROR, "PC1", "SERVER", "Parameters are incorrect."}},
                                   "Off",
                                   "",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ServerTellsARefusedDialToTheRequester",
                                   true,
                                   "Office",
                                   0,
                                   676,
                                   {},
                                   {NM_CONNECT, "", "PC1", "PC1"},
                                   {{NM_ERROR, "PC1", "SERVER", RasErrorText(676)}},
                                   "Off",
                                   "PC1",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ServerWithItsLineUpTellsARequesterThatMissedIt",
                                   true,
                                   "Office",
                                   kUp,
                                   0,
                                   {},
                                   {NM_CONNECT, "", "PC1", "PC1"},
                                   {{NM_LINEREPORT, "PC1", "SERVER", "1;up;0;0;SERVER"}},
                                   "On",
                                   "SERVER",
                                   "",
                                   TrayIcon::On},
                      ProtocolCase{"ServerHangsUpOnADisconnect",
                                   true,
                                   "Office",
                                   kUp,
                                   0,
                                   {},
                                   {NM_DISCONNECT, "", "PC1", "PC1"},
                                   {{NM_DISCONNECTING, "PC1", "SERVER", ""},
                                    {NM_DISCONNECTED, "*", "SERVER", "PC1"}},
                                   "Off",
                                   "SERVER",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ServerTellsTheRequesterALineThatWouldNotGoIsStillUp",
                                   true,
                                   "Office",
                                   kUp,
                                   0,
                                   {},
                                   {NM_DISCONNECT, "", "PC1", "PC1"},
                                   {{NM_DISCONNECTING, "PC1", "SERVER", ""},
                                    {NM_LINEREPORT, "PC1", "SERVER", "1;up;0;0;SERVER"},
                                    {NM_ERROR, "PC1", "SERVER",
                                     "The line could not be hung up: it is still up after 5 "
                                     "seconds. Try again, or hang it up on the server."}},
                                   "On",
                                   "SERVER",
                                   "",
                                   TrayIcon::On,
                                   platform::ras::ERROR_TIMEOUT},
                      ProtocolCase{"ServerWithoutALineTellsARequesterThatMissedIt",
                                   true,
                                   "Office",
                                   0,
                                   0,
                                   {},
                                   {NM_DISCONNECT, "", "PC1", "PC1"},
                                   {{NM_LINEREPORT, "PC1", "SERVER", "1;down;0;0;"}},
                                   "Off",
                                   "",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ServerIgnoresAnotherComputersAnnouncement",
                                   true,
                                   "Office",
                                   0,
                                   0,
                                   {},
                                   {NM_CONNECTED, "", "EVIL", "EVIL"},
                                   {},
                                   "Off",
                                   "",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ServerAnswersAQueryToTheAskerAlone",
                                   true,
                                   "Office",
                                   kUp,
                                   0,
                                   {},
                                   {NM_QUERYLINE, "", "PC2", "PC2"},
                                   {{NM_LINEREPORT, "PC2", "SERVER", "1;up;0;0;SERVER"}},
                                   "On",
                                   "SERVER",
                                   "",
                                   TrayIcon::On},
                      ProtocolCase{"ServerAnswersThatTheLineIsDown",
                                   true,
                                   "Office",
                                   0,
                                   0,
                                   {},
                                   {NM_QUERYLINE, "", "PC2", "PC2"},
                                   {{NM_LINEREPORT, "PC2", "SERVER", "1;down;0;0;"}},
                                   "Off",
                                   "",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ServerDoesNotAnswerAQueryFromNobody",
                                   true,
                                   "Office",
                                   0,
                                   0,
                                   {},
                                   {NM_QUERYLINE, "", "", ""},
                                   {},
                                   "Off",
                                   "",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ClientFollowsAnAnnouncement",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {},
                                   kConnectedByPc1,
                                   {},
                                   "On",
                                   "PC1",
                                   "",
                                   TrayIcon::On},
                      ProtocolCase{"ClientShowsDialing",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {},
                                   {NM_CONNECTING, "PC1", "SERVER", "PC1"},
                                   {},
                                   "Connecting",
                                   "PC1",
                                   "",
                                   TrayIcon::Cycling},
                      ProtocolCase{"ClientShowsHangingUp",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {kConnectedByPc1},
                                   {NM_DISCONNECTING, "PC1", "SERVER", ""},
                                   {},
                                   "Disconnecting",
                                   "PC1",
                                   "",
                                   TrayIcon::Cycling},
                      ProtocolCase{"ClientShowsTheLineDownAndKeepsTheCaller",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {kConnectedByPc1},
                                   {NM_DISCONNECTED, "", "SERVER", ""},
                                   {},
                                   "Off",
                                   "PC1",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ClientShowsAStatusText",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {},
                                   {NM_STATUS, "", "SERVER", "Port has been opened"},
                                   {},
                                   "Port has been opened",
                                   "",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"ClientShowsAnError",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {},
                                   {NM_ERROR, "", "SERVER", "busy"},
                                   {},
                                   "Off",
                                   "",
                                   "busy",
                                   TrayIcon::Off},
                      ProtocolCase{"AnUnknownCodeClearsTheError",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {{NM_ERROR, "", "SERVER", "busy"}},
                                   {4140, "", "X", "text"},
                                   {},
                                   "Off",
                                   "",
                                   "",
                                   TrayIcon::Off},
                      ProtocolCase{"AnotherCopysQueryKeepsTheError",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {{NM_ERROR, "", "SERVER", "busy"}},
                                   {NM_QUERYLINE, "", "PC2", "PC2"},
                                   {},
                                   "Off",
                                   "",
                                   "busy",
                                   TrayIcon::Off},
                      ProtocolCase{"ClientTakesAReportOfALineThatIsUp",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {},
                                   {NM_LINEREPORT, "SERVER", "SRV", "1;up;90;-;PC1"},
                                   {},
                                   "On",
                                   "PC1",
                                   "",
                                   TrayIcon::On},
                      ProtocolCase{"ClientTakesAReportOfADial",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {},
                                   {NM_LINEREPORT, "SERVER", "SRV", "1;connecting;0;-;PC1"},
                                   {},
                                   "Connecting",
                                   "PC1",
                                   "",
                                   TrayIcon::Cycling},
                      ProtocolCase{"AReportOfTheLineAsShownKeepsTheError",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {kConnectedByPc1, {NM_ERROR, "", "SERVER", "busy"}},
                                   {NM_LINEREPORT, "SERVER", "SRV", "1;up;90;-;PC1"},
                                   {},
                                   "On",
                                   "PC1",
                                   "busy",
                                   TrayIcon::On},
                      ProtocolCase{"ClientIgnoresAReportThatDoesNotParse",
                                   false,
                                   "",
                                   0,
                                   0,
                                   {},
                                   {NM_LINEREPORT, "SERVER", "SRV", "2;up;90;-;PC1"},
                                   {},
                                   "Off",
                                   "",
                                   "",
                                   TrayIcon::Off}),
    platform::testing::CaseName());

// A bus that cannot hear makes Start put a plain error on show and send no question at all.
TEST(DeafSessionTest, SaysPlainlyThatItCannotHearAndAsksNothing) {
  base::StartUnits();
  RecordingBus bus(false);
  TSessionEnvironment environment;
  environment.Bus = &bus;
  environment.LogDir = ::testing::TempDir() + "/deaf-" + std::to_string(::getpid()) + "/";
  TAgentSession session(std::move(environment));
  session.Start();
  EXPECT_NE(session.View().Error.find("Cannot hear the LAN"), std::string::npos)
      << session.View().Error;
  EXPECT_TRUE(bus.sent.empty());
}

// --- a hostile computer on the LAN ----------------------------------------------------

class HostileLanTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    evil_ = lan_->Join("EVIL");
    // EVIL drops everything it hears, so it acts only as a sender.
    evil_->SetHandler([](const TAgentPacket&) {});
  }
  void TearDown() override {
    // The forger's bus is released before the base fixture tears down.
    evil_.reset();
    SessionTest::TearDown();
  }
  std::vector<agent::TSessionRow> ServerLog() {
    std::vector<agent::TSessionRow> rows;
    // The read's result is not checked, so the tests go by the rows alone.
    agent::ReadLogFile((Folder("SERVER") / "M200312.log").string(), rows);
    return rows;
  }
  std::unique_ptr<TAgentBus> evil_;
};

TEST_F(HostileLanTest, ForgedAnnouncementsNeitherMoveNorLogTheServersLine) {
  StartServerAndClient();
  ConnectFrom("PC1");
  now_ += 60 / base::kSecsPerDay;
  // Fifty rounds of forged broadcasts from EVIL, followed by one final forged disconnect.
  for (int i = 0; i < 50; ++i) {
    evil_->Post(NM_DISCONNECTED, "");
    evil_->Post(NM_CONNECTED, "EVIL");
    evil_->Post(NM_ERROR, "forged");
  }
  evil_->Post(NM_DISCONNECTED, "");
  Settle();
  // The server still has and shows its line; only it ran a session, so nothing is logged.
  EXPECT_TRUE(Session("SERVER").SessionUp());
  EXPECT_NE(Session("SERVER").Connection(), 0u);
  EXPECT_TRUE(Shows("SERVER", "On"));
  EXPECT_EQ(View("SERVER").Caller, "PC1");
  EXPECT_EQ(View("SERVER").Error, "");
  // None of the forged disconnects ends anything on the server, so no row is written.
  EXPECT_TRUE(ServerLog().empty());
  // Clients follow announcements as they always did: the forger fooled PC1 only.
  EXPECT_FALSE(Session("PC1").SessionUp());
  // The server's user heard of it once.
  ASSERT_TRUE(WaitUntil([&] { return !warnings_.empty(); }));
  Settle();
  ASSERT_EQ(warnings_.size(), 1u);
  // There is one warning, naming the forger, for all 151 forged packets.
  EXPECT_NE(warnings_[0].find("EVIL"), std::string::npos) << warnings_[0];

  // A real disconnect still takes the line down and logs the true caller and start.
  now_ += 60 / base::kSecsPerDay;
  Session("PC1").RequestDisconnect();
  Settle();
  EXPECT_EQ(agent::FindConnection("Office"), 0u);
  EXPECT_TRUE(Shows("SERVER", "Off"));
  // 60 + 60 seconds give 0:2:0, logged with PC1 and the 10:00:00 start, not with EVIL.
  EXPECT_EQ(ServerLog(), (std::vector<agent::TSessionRow>{{"2003.12.5 10:00:00", "PC1", "0:2:0"}}));
}

TEST_F(HostileLanTest, ServerIgnoresAForgedConnectedWhileIdle) {
  StartServerAndClient();
  evil_->Post(NM_CONNECTING, "EVIL");
  evil_->Post(NM_CONNECTED, "EVIL");
  evil_->Post(NM_DISCONNECTING, "");
  evil_->Post(NM_DISCONNECTED, "");
  Settle();
  EXPECT_TRUE(Shows("SERVER", "Off"));
  EXPECT_FALSE(Session("SERVER").SessionUp());
  EXPECT_TRUE(ServerLog().empty());
  // A real request is still dialed.
  ConnectFrom("PC1");
  EXPECT_NE(Session("SERVER").Connection(), 0u);
}

TEST_F(HostileLanTest, ReceivedNamesAndTextsAreBoundedAndFreeOfControlCharacters) {
  StartServerAndClient();
  // A caller name of a megabyte with a line break that would forge a log line.
  const std::string caller = "X\r\n2003.12.1 0:00:00,EVIL,999:0:0\r\n" + std::string(1 << 20, 'y');
  // The name holds a CRLF and a whole log row ahead of a megabyte of padding, aimed at the caller
  // shown by a client.
  Session("PC1").HandleNotify({NM_CONNECTED, "", "SERVER", caller});
  const std::string shown = View("PC1").Caller;
  // Received names are cut to at most 63 bytes and lose CR and LF, so they cannot break a log
  // line.
  EXPECT_LE(shown.size(), 63u);
  EXPECT_EQ(shown.find_first_of("\r\n"), std::string::npos) << shown;
  Session("PC1").HandleNotify({NM_STATUS, "", "SERVER", std::string(1 << 20, 's')});
  // Status texts are cut to at most 512 bytes.
  EXPECT_LE(View("PC1").Status.size(), 512u);

  // A request from such a "computer" is logged under a bounded, one-line name.
  lan_->Join(caller)->Post(NM_CONNECT, "");
  // The same name reaches the server as a dispatcher, through a bus that joined the LAN under it.
  ASSERT_TRUE(WaitUntil([&] { return Session("SERVER").SessionUp(); }));
  Session("SERVER").RequestDisconnect();
  Settle();
  const std::vector<agent::TSessionRow> rows = ServerLog();
  ASSERT_EQ(rows.size(), 1u);
  // The logged caller is bounded and kept on one line, just like the shown one.
  EXPECT_LE(rows[0].Caller.size(), 63u);
  EXPECT_EQ(rows[0].Caller.find_first_of("\r\n"), std::string::npos);
  // A total of 0 means the clock never moved, and the forged 999-hour row never became a row.
  EXPECT_EQ(agent::TotalSeconds(rows), 0);
}

}  // namespace
}  // namespace agent
