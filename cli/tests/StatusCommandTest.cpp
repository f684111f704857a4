/*
 * Tests nimbrelctl's status command in three ways: PrintLineStatus and LineStatusExit on built
 * reports under chosen time zones and code pages, QueryBusReport against a scripted notifier, and
 * the whole command against a local copy or a held bus. The text form prints tab-separated fields.
 * It leaves out start and elapsed unless the line is up, and leaves out month total when the
 * report has none. The JSON form keeps every field and writes null in their place. Only an up line
 * exits 0.
 */
#include "cli/StatusCommand.h"
#include "cli/tests/ScriptedNotify.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>

#include "base/DateTime.h"
#include "base/FormatDateTime.h"
#include "cli/Nimbrelctl.h"
#include "cli/tests/LocalCopyFixture.h"
#include "ipc/CustomNotify.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/Units.h"
#include "platform/CodePage.h"
#include "platform/tests/ScopedVariable.h"
#include "platform/tests/TestNames.h"

namespace cli {
namespace {

using platform::testing::ScopedVariable;

// Builds a report from its four fields; a nullopt monthTotal leaves the month total line out of
// the text and writes null in JSON.
ipc::TLineReport MakeReport(ipc::LineState state, std::string caller, std::int64_t elapsed,
                            std::optional<std::int64_t> monthTotal) {
  ipc::TLineReport report;
  report.State = state;
  report.Caller = std::move(caller);
  report.ElapsedSeconds = elapsed;
  report.MonthTotalSeconds = monthTotal;
  return report;
}

// 2024-03-10 12:00:00 UTC.
constexpr std::time_t kNow = 1710072000;

// One printing case: zone and code page are set before printing; text and json are the exact
// outputs expected; start is the local start time put into text; exit is what LineStatusExit must
// return.
struct PrintCase {
  const char* name;
  const char* zone;  // POSIX TZ
  ipc::TLineReport report;
  const char* codePage;
  std::string text;  // "<start>" stands for the start as the program's formats give it
  std::string json;
  base::TDateTime start;  // local, when up
  int exit;
  friend void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }
};

class PrintLineStatusTest : public ::testing::TestWithParam<PrintCase> {
 protected:
  static void SetUpTestSuite() { ipc::StartUnits(); }
  // The code page is reset after each case, so a GBK case cannot carry over into the next one.
  void TearDown() override { platform::SetSystemCodePage(""); }
};

TEST_P(PrintLineStatusTest, FieldsJsonAndExitStatus) {
  const PrintCase& c = GetParam();
  ScopedVariable zone("TZ", c.zone);
  ASSERT_TRUE(platform::SetSystemCodePage(c.codePage));
  std::string text = c.text;
  // 7 is the length of "<start>". The expected start is formatted with DateTimeToStr, so the
  // expectation follows the program's own date format.
  if (const auto mark = text.find("<start>"); mark != std::string::npos)
    text.replace(mark, 7, base::DateTimeToStr(c.start));
  std::ostringstream printed, json;
  // Both forms get the same fixed now, so the start is worked out from kNow and not from the
  // clock.
  PrintLineStatus(c.report, false, kNow, printed);
  PrintLineStatus(c.report, true, kNow, json);
  EXPECT_EQ(printed.str(), text);
  // The JSON form ends with a single newline.
  EXPECT_EQ(json.str(), c.json + "\n");
  EXPECT_EQ(LineStatusExit(c.report), c.exit);
}

// In the Up case now is 12:00 UTC, which is 14:00 in the +02 zone. 3725 seconds before that is
// 12:57:55 local; 3725 prints as 1:2:5 and 36000 as 10:0:0. In the -03:30 zone now is 08:30, so
// twelve hours back is 20:30 the day before. A down report with a total of 0 still prints month
// total 0:0:0. In JSON the caller is escaped and converted from the code page to UTF-8, and a byte
// that is not UTF-8 becomes a question mark; the text form prints the caller raw.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintLineStatusTest,
    ::testing::Values(
        PrintCase{"Up", "<+02>-2", MakeReport(ipc::LineState::Up, "PC1", 3725, 36000), "UTF-8",
                  "state\tup\ncaller\tPC1\nstart\t<start>\nelapsed\t1:2:5\nmonth total\t10:0:0\n",
                  R"({"state":"up","caller":"PC1","start":"2024-03-10T12:57:55+02:00",)"
                  R"("elapsed_seconds":3725,"month_total_seconds":36000})",
                  base::EncodeDateTime(2024, 3, 10, 12, 57, 55, 0), 0},
        // West of Greenwich, and back over midnight into the day before.
        PrintCase{"UpSinceYesterdayWest", "<-0330>3:30",
                  MakeReport(ipc::LineState::Up, "", 12 * 3600, std::nullopt), "UTF-8",
                  "state\tup\ncaller\t\nstart\t<start>\nelapsed\t12:0:0\n",
                  R"({"state":"up","caller":"","start":"2024-03-09T20:30:00-03:30",)"
                  R"("elapsed_seconds":43200,"month_total_seconds":null})",
                  base::EncodeDateTime(2024, 3, 9, 20, 30, 0, 0), 0},
        PrintCase{"DownOnAServer", "UTC0", MakeReport(ipc::LineState::Down, "", 0, 0), "UTF-8",
                  "state\tdown\ncaller\t\nmonth total\t0:0:0\n",
                  R"({"state":"down","caller":"","start":null,"elapsed_seconds":0,)"
                  R"("month_total_seconds":0})",
                  0, kExitLineNotUp},
        PrintCase{"Connecting", "UTC0",
                  MakeReport(ipc::LineState::Connecting, "DESK-7", 0, std::nullopt), "UTF-8",
                  "state\tconnecting\ncaller\tDESK-7\n",
                  R"({"state":"connecting","caller":"DESK-7","start":null,)"
                  R"("elapsed_seconds":0,"month_total_seconds":null})",
                  0, kExitLineNotUp},
        PrintCase{"Disconnecting", "UTC0", MakeReport(ipc::LineState::Disconnecting, "PC1", 0, 7),
                  "UTF-8", "state\tdisconnecting\ncaller\tPC1\nmonth total\t0:0:7\n",
                  R"({"state":"disconnecting","caller":"PC1","start":null,)"
                  R"("elapsed_seconds":0,"month_total_seconds":7})",
                  0, kExitLineNotUp},
        // A caller's name is the LAN's: JSON gets it escaped and in UTF-8, whatever it
        // holds and whatever the code page.
        PrintCase{"CallerNeedsEscaping", "UTC0",
                  MakeReport(ipc::LineState::Down, "a\"b\\c\x01", 0, std::nullopt), "UTF-8",
                  "state\tdown\ncaller\ta\"b\\c\x01\n",
                  R"({"state":"down","caller":"a\"b\\c\u0001","start":null,)"
                  R"("elapsed_seconds":0,"month_total_seconds":null})",
                  0, kExitLineNotUp},
        PrintCase{"CallerInGbk", "UTC0",
                  MakeReport(ipc::LineState::Down, "\xC4\xE3\xBA\xC3", 0, std::nullopt), "GBK",
                  "state\tdown\ncaller\t\xC4\xE3\xBA\xC3\n",
                  "{\"state\":\"down\",\"caller\":\"\xE4\xBD\xA0\xE5\xA5\xBD\",\"start\":null,"
                  "\"elapsed_seconds\":0,\"month_total_seconds\":null}",
                  0, kExitLineNotUp},
        PrintCase{"CallerNotUtf8", "UTC0",
                  MakeReport(ipc::LineState::Down, "PC\xFF", 0, std::nullopt), "UTF-8",
                  "state\tdown\ncaller\tPC\xFF\n",
                  R"({"state":"down","caller":"PC?","start":null,)"
                  R"("elapsed_seconds":0,"month_total_seconds":null})",
                  0, kExitLineNotUp}),
    platform::testing::CaseName());

using testing::Answer;
using testing::TScriptedNotify;

// The echo of the query, the report sent under the wrong code and the report whose text is not
// taken are all passed over. The first good NM_LINEREPORT becomes the answer, and the empty report
// after it is ignored.
TEST(QueryBusReport, TakesTheFirstReportThatParses) {
  ipc::StartUnits();
  const ipc::TLineReport up = MakeReport(ipc::LineState::Up, "PC1", 5, 60);
  TScriptedNotify notifier;
  notifier.script = {{ipc::NM_QUERYLINE, "DESK-7"},
                     {ipc::NM_CONNECTED, ipc::EncodeLineReport(up)},
                     {ipc::NM_LINEREPORT, "2;up;5;-;PC1"},
                     {ipc::NM_LINEREPORT, ipc::EncodeLineReport(up)},
                     {ipc::NM_LINEREPORT, ipc::EncodeLineReport(ipc::TLineReport{})}};
  ipc::TLineReport report;
  EXPECT_EQ(QueryBusReport(notifier, "DESK-7", std::chrono::milliseconds(50), report),
            BusQuery::Answered);
  EXPECT_EQ(report, up);
  ASSERT_EQ(notifier.requests.size(), 1u);
  // The only request is NM_QUERYLINE with the machine name.
  EXPECT_EQ(notifier.requests[0], std::make_pair(ipc::NM_QUERYLINE, std::string("DESK-7")));
  EXPECT_EQ(notifier.HandlerCount(), 0);
}

TEST(QueryBusReport, NoReportOrNoBus) {
  ipc::StartUnits();
  TScriptedNotify silent;
  // A packet with the right code whose text is no report counts as no answer once the 50 ms have
  // passed.
  silent.script = {{ipc::NM_LINEREPORT, "not a report"}};
  ipc::TLineReport report;
  EXPECT_EQ(QueryBusReport(silent, "DESK-7", std::chrono::milliseconds(50), report),
            BusQuery::NoAnswer);
  EXPECT_EQ(silent.HandlerCount(), 0);

  TScriptedNotify held;
  // held makes a notifier that cannot listen; the query then returns Held without sending
  // anything.
  held.held = true;
  held.script = {{ipc::NM_LINEREPORT, ipc::EncodeLineReport(ipc::TLineReport{})}};
  EXPECT_EQ(QueryBusReport(held, "DESK-7", std::chrono::milliseconds(50), report), BusQuery::Held);
  EXPECT_TRUE(held.requests.empty());
  EXPECT_EQ(held.HandlerCount(), 0);
}

// nimbrelctl status against a copy on this machine.
class StatusCommandTest : public testing::LocalCopyFixture {};

TEST_F(StatusCommandTest, AsksTheLocalCopy) {
  // Elapsed 61 and month total 120 print as 0:1:1 and 0:2:0. The start line depends on the clock,
  // so it is not compared.
  Play({"report\t" + ipc::EncodeLineReport(MakeReport(ipc::LineState::Up, "PC1", 61, 120))}, true);
  const testing::Outcome text = Run({"status"});
  EXPECT_EQ(text.exit, kExitDone) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find("start\t")), "state\tup\ncaller\tPC1\n");
  EXPECT_NE(text.out.find("elapsed\t0:1:1\nmonth total\t0:2:0\n"), std::string::npos) << text.out;

  // --mailbox is accepted, but the local copy is still asked, as the two status requests show.
  const testing::Outcome json = Run({"status", "--json", "--mailbox", "ignored"});
  EXPECT_EQ(json.exit, kExitDone) << json.err;
  EXPECT_EQ(json.out.rfind("{\"state\":\"up\",\"caller\":\"PC1\",\"start\":\"", 0), 0u) << json.out;
  EXPECT_EQ(requests_, (std::vector<std::string>{"status", "status"}));
}

TEST_F(StatusCommandTest, ALineThatIsNotUpExitsThree) {
  Play({"report\t" + ipc::EncodeLineReport(MakeReport(ipc::LineState::Down, "", 0, 0))}, true);
  const testing::Outcome outcome = Run({"status"});
  EXPECT_EQ(outcome.exit, kExitLineNotUp) << outcome.err;
  EXPECT_EQ(outcome.out, "state\tdown\ncaller\t\nmonth total\t0:0:0\n");
}

TEST_F(StatusCommandTest, ACopyThatGivesNoReportFails) {
  // An error instead of a report, a report with a field that does not parse, and silence must each
  // end in kExitFailed with nothing on standard output.
  for (const std::vector<std::string>& script :
       {std::vector<std::string>{"error\tunknown request"},
        std::vector<std::string>{"report\t1;up;soon;-;PC1"}, std::vector<std::string>{}}) {
    Play(script, true);
    const testing::Outcome outcome = Run({"status"});
    EXPECT_EQ(outcome.exit, kExitFailed);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("gave no line report"), std::string::npos) << outcome.err;
    // The fixture's server is dropped before the next script is played.
    server_.reset();
  }
}

TEST_F(StatusCommandTest, AHeldBusWithoutAControlSocketIsSaidPlainly) {
  // No copy listens on the control socket; this test process holds the bus mailbox.
  ScopedVariable scope("NIMBREL_BUS", "loopback");
  // The process id in the mailbox name keeps concurrent test runs from sharing one mailbox.
  const std::string mailbox = "CLISTATUS" + std::to_string(::getpid());
  ipc::TMailSlotNotify holder;
  holder.SetMailBox(mailbox);
  struct Nothing {
    void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket&, bool&) {}
  } nothing;
  // With a handler added that does nothing, the holder is expected to listen on the mailbox, as
  // the assertion checks.
  holder.AddHandler(ipc::TNotifyPacketEvent::Of<&Nothing::Handle>(nothing));
  ASSERT_TRUE(holder.Listening());
  std::ostringstream out, err;
  EXPECT_EQ(RunNimbrelctl({"status", "--mailbox", mailbox, "--timeout", "1"}, out, err),
            kExitFailed);
  // The error must name the holder of the bus port and the fixture's control socket path.
  EXPECT_NE(err.str().find("holds the bus port"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(path_), std::string::npos) << err.str();
  // The delegate is built the same way as the one added, so the handler does not outlive nothing.
  holder.RemoveHandler(ipc::TNotifyPacketEvent::Of<&Nothing::Handle>(nothing));
}

TEST(StatusCommandLine, RejectsWrongArguments) {
  // Besides the mistakes the session commands reject, --json takes no value here and an unknown
  // option is refused.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"status", "now"},
                                               {"status", "--timeout", "soon"},
                                               {"status", "--timeout", "-1"},
                                               {"status", "--json=yes"},
                                               {"status", "--mailbox", ""},
                                               {"status", "--verbose"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunNimbrelctl(args, out, err), kExitUsage) << args[1];
    EXPECT_NE(err.str().find("usage: nimbrelctl status"), std::string::npos);
  }
}

}  // namespace
}  // namespace cli
