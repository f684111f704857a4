/*
 * Exercises the agent's RAS helpers against the simulated lines that LineFixture sets up from a
 * written phone book. It covers finding a connection by entry name, listing entries, building dial
 * parameters and mapping notifier calls to dial events. Dials either run through RasDialA on the
 * test thread or through StartDial, whose events reach the sink set by SetDialEventSink from
 * another thread. SinkLog installs such a sink for its own lifetime, and tests that install one by
 * hand clear it with nullptr at the end. A registered driver whose line never goes down checks
 * that HangUpConnection gives up once its policy's limit has passed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "agent/RasError.h"
#include "agent/RasHelpers.h"
#include "platform/ras/Dialer.h"
#include "platform/ras/LineDriver.h"
#include "platform/ras/tests/RasTestSupport.h"

namespace agent {
namespace {

namespace ras = platform::ras;
using ras::testing::kPatience;
using ras::testing::LineFixture;

std::string Entries(int count, const std::string& extra = "") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "[Line " + std::to_string(i) + "]\nDriver=simulated-modem\nDelay=0\n" + extra;
  }
  return text;
}

// Dials an entry to the end on this thread.
HRASCONN DialThrough(const std::string& entry) {
  // User and password are empty; a zero return is expected, and the entry name is streamed into
  // the failure message so a failed dial names its entry.
  const RASDIALPARAMSA params = BuildDialParams(entry, "", "");
  HRASCONN handle = 0;
  EXPECT_EQ(ras::RasDialA(nullptr, nullptr, &params, 0, nullptr, &handle), 0u) << entry;
  return handle;
}

// The thread id lets tests check that events are delivered away from the test thread.
struct SinkEvent {
  DialEvent event;
  std::thread::id thread;
};

// Collects the events RasDialCallback delivers while it lives.
class SinkLog : public ras::testing::EventLog<SinkEvent> {
 public:
  // Add runs on whichever thread delivers the event, while the test thread waits on the log.
  SinkLog() {
    SetDialEventSink([this](const DialEvent& e) { Add({e, std::this_thread::get_id()}); });
  }
  // Clearing the sink here keeps later dials from calling into a destroyed log.
  ~SinkLog() { SetDialEventSink(nullptr); }
};

// Dials through StartDial and waits for the dial's end: connected or an error.
std::vector<SinkEvent> DialToTheEnd(const RASDIALPARAMSA& params, HRASCONN& handle) {
  // The log exists before StartDial, so no early state goes unrecorded.
  SinkLog log;
  EXPECT_EQ(StartDial(params, handle), 0u);
  // Only a Connected or an Error event ends the wait; Status and Disconnected events are just
  // collected.
  return log.WaitFor([](const SinkEvent& e) {
    return e.event.kind == DialEventKind::Connected || e.event.kind == DialEventKind::Error;
  });
}

TEST_F(LineFixture, FindConnectionIgnoresLetterCase) {
  WritePhoneBook(Entries(3));
  const HRASCONN handle = DialThrough("Line 1");
  EXPECT_EQ(FindConnection("LINE 1"), handle);
  EXPECT_EQ(FindConnection("line 1"), handle);
  EXPECT_EQ(FindConnection("Line 2"), 0u);
  EXPECT_EQ(FindConnection("Line 1 "), 0u);
}

// With no connections the lookup gives 0, and with ten it still works. An eleventh connection
// makes every lookup give 0, even for entries that are connected.
TEST_F(LineFixture, FindConnectionGivesNothingWithoutConnectionsOrWithMoreThanTen) {
  WritePhoneBook(Entries(11));
  EXPECT_EQ(FindConnection("Line 0"), 0u);
  for (int i = 0; i < 10; ++i)
    DialThrough("Line " + std::to_string(i));
  EXPECT_NE(FindConnection("Line 9"), 0u);
  DialThrough("Line 10");
  EXPECT_EQ(FindConnection("Line 0"), 0u);
  EXPECT_EQ(FindConnection("Line 10"), 0u);
}

// Eleven entries leave the list as it was, ten replace it, and a phone book that does not exist
// leaves the previous ten in place.
TEST_F(LineFixture, GetEntryNamesReplacesTheListOnlyWhenAllEntriesFit) {
  std::vector<std::string> list{"kept"};
  WritePhoneBook(Entries(11));
  GetEntryNames(list);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});

  WritePhoneBook(Entries(10));
  GetEntryNames(list);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), "Line 0");
  EXPECT_EQ(list.back(), "Line 9");

  ras::SetPhoneBookPath((dir_ / "missing.pbk").string());
  GetEntryNames(list);
  EXPECT_EQ(list.size(), 10u);
}

// Each text is cut to 256 characters: the 300-character user, the 301-character password and the
// 400-character entry all come back as 256 of their letter. The phone number stays empty, while
// the callback number and the domain are "*".
TEST(BuildDialParams, FillsTheFieldsAndCutsLongTextsToTheirRoom) {
  const std::string longText(300, 'u');
  const RASDIALPARAMSA params = BuildDialParams(std::string(400, 'e'), longText, longText + "p");
  EXPECT_EQ(params.dwSize, 1052u);
  EXPECT_EQ(std::string(params.szUserName), std::string(256, 'u'));
  EXPECT_EQ(std::string(params.szPassword), std::string(256, 'u'));
  EXPECT_EQ(std::string(params.szEntryName), std::string(256, 'e'));
  EXPECT_STREQ(params.szPhoneNumber, "");
  EXPECT_STREQ(params.szCallbackNumber, "*");
  EXPECT_STREQ(params.szDomain, "*");

  const RASDIALPARAMSA plain = BuildDialParams("Office", "ann", "secret");
  EXPECT_STREQ(plain.szEntryName, "Office");
  EXPECT_STREQ(plain.szUserName, "ann");
  EXPECT_STREQ(plain.szPassword, "secret");
}

struct EventCase {
  RASCONNSTATE state;
  DWORD error;
  DialEventKind kind;
  std::string text;
  friend void PrintTo(const EventCase& c, std::ostream* os) {
    *os << "state " << static_cast<DWORD>(c.state) << " error " << c.error;
  }
};

class DescribeDialEventTest : public ::testing::TestWithParam<EventCase> {};

// A nonzero error makes an Error event with the error's text whatever the state, so Connected with
// 619 becomes an Error. Without an error, Connected and Disconnected keep their own kinds and
// every other state is a Status carrying the state text, which is "" for the unknown 24.
TEST_P(DescribeDialEventTest, MapsTheNotifierCallToWhatTheAgentAnnounces) {
  const DialEvent e = DescribeDialEvent(GetParam().state, GetParam().error);
  EXPECT_EQ(e.kind, GetParam().kind);
  EXPECT_EQ(e.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DescribeDialEventTest,
    ::testing::Values(
        EventCase{ras::RASCS_PortOpened, 0, DialEventKind::Status, "Port has been opened"},
        EventCase{ras::RASCS_Connected, 0, DialEventKind::Connected, "Connected"},
        EventCase{ras::RASCS_Disconnected, 0, DialEventKind::Disconnected, "Disconnected"},
        EventCase{ras::RASCS_Connected, 619, DialEventKind::Error, "The port is disconnected."},
        EventCase{ras::RASCS_Authenticate, 691, DialEventKind::Error,
                  "Access denied because username and/or password is invalid on the domain."},
        EventCase{static_cast<RASCONNSTATE>(24), 0, DialEventKind::Status, ""}));

TEST_F(LineFixture, ADialDeliversItsStatesToTheSinkOffTheMainThread) {
  WritePhoneBook(Entries(1, "UserName=ann\nPassword=secret\n"));
  HRASCONN handle = 0;
  const auto events = DialToTheEnd(BuildDialParams("line 0", "ann", "secret"), handle);
  // A full dial yields exactly eight sink events, from the open-port text through Connected.
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events.front().event.text, "Port is about to be opened");
  EXPECT_EQ(events.back().event.kind, DialEventKind::Connected);
  for (const auto& e : events)
    EXPECT_NE(e.thread, std::this_thread::get_id());
  EXPECT_EQ(FindConnection("Line 0"), handle);

  // At once a second dial of the entry is refused.
  HRASCONN second = 0;
  // The entry is still up, so a second dial fails, and its code reads as "The port is already
  // open."
  EXPECT_EQ(RasErrorText(StartDial(BuildDialParams("Line 0", "ann", "secret"), second)),
            "The port is already open.");

  // After the hang-up, the old handle is invalid for Status and the entry is no longer found.
  EXPECT_EQ(HangUpConnection(handle), 0u);
  ras::RASCONNSTATUSA status;
  EXPECT_EQ(Status(handle, status), ras::ERROR_INVALID_HANDLE);
  EXPECT_EQ(FindConnection("Line 0"), 0u);
}

// A wrong password ends the dial in ERROR_AUTHENTICATION_FAILURE, and the handle must still be
// hung up, which returns 0.
TEST_F(LineFixture, ARejectedPasswordEndsTheDialInAnErrorText) {
  WritePhoneBook(Entries(1, "UserName=ann\nPassword=secret\n"));
  HRASCONN handle = 0;
  const auto events = DialToTheEnd(BuildDialParams("Line 0", "ann", "guess"), handle);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event.kind, DialEventKind::Error);
  EXPECT_EQ(events.back().event.error, ras::ERROR_AUTHENTICATION_FAILURE);
  EXPECT_EQ(HangUpConnection(handle), 0u);
}

// Runs body on a thread of its own; false when it has not returned within the patience
// (the thread is then left behind, blocked).
bool ReturnsInTime(std::function<void()> body) {
  // The promise is shared with the detached thread, so it stays alive even if the body is still
  // blocked after this function returns.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> returned = done->get_future();
  std::thread([body = std::move(body), done] {
    body();
    done->set_value();
  }).detach();
  return returned.wait_for(kPatience) == std::future_status::ready;
}

// A sink whose send fails leaves the callback as it came in: its owner can still
// replace it, and a later sink on the same thread can still replace itself.
TEST(RasDialCallback, ASinkThatRaisesLeavesNoCallCountedAsRunning) {
  SetDialEventSink([](const DialEvent&) { throw std::runtime_error("send failed"); });
  ASSERT_TRUE(ReturnsInTime([] {
    // The sink's exception passes out of RasDialCallback to its caller.
    EXPECT_THROW(RasDialCallback(0, ras::RASCS_OpenPort, 0), std::runtime_error);
    // The same dial thread, later: a sink that hands over to the next one.
    SetDialEventSink([](const DialEvent&) { SetDialEventSink(nullptr); });
    // A sink that clears itself from within its own call must not wait on that call; ReturnsInTime
    // reports false if it does.
    RasDialCallback(0, ras::RASCS_PortOpened, 0);
  }));
  // A second throwing sink is installed from the test thread. Clearing it from another thread
  // afterwards must return in time, so the call that threw must not still count as running.
  SetDialEventSink([](const DialEvent&) { throw std::runtime_error("send failed"); });
  ASSERT_TRUE(ReturnsInTime(
      [] { EXPECT_THROW(RasDialCallback(0, ras::RASCS_OpenPort, 0), std::runtime_error); }));
  EXPECT_TRUE(ReturnsInTime([] { SetDialEventSink(nullptr); }));
}

TEST_F(LineFixture, ASinkThatRaisesEndsTheDialInAnErrorItIsStillTold) {
  WritePhoneBook(Entries(1));
  SinkLog log;
  std::atomic<bool> raised{false};
  SetDialEventSink([&](const DialEvent& e) {
    log.Add({e, std::this_thread::get_id()});
    // exchange makes only the first PortOpened event throw, so the later Error event reaches the
    // log normally.
    if (e.state == ras::RASCS_PortOpened && !raised.exchange(true))
      throw std::runtime_error("send failed");
  });
  HRASCONN handle = 0;
  ASSERT_EQ(StartDial(BuildDialParams("Line 0", "", ""), handle), 0u);
  const auto events =
      log.WaitFor([](const SinkEvent& e) { return e.event.kind == DialEventKind::Error; });
  ASSERT_FALSE(events.empty());
  // The dial ends at the state where the sink threw, with kDialFaultError and the text "Unknown
  // error.".
  EXPECT_EQ(events.back().event.state, ras::RASCS_PortOpened);
  EXPECT_EQ(events.back().event.error, ras::kDialFaultError);
  EXPECT_EQ(events.back().event.text, "Unknown error.");

  ras::RASCONNSTATUSA status;
  // The connection's status also carries the fault error, and hanging it up still succeeds.
  ASSERT_EQ(Status(handle, status), 0u);
  EXPECT_EQ(status.dwError, ras::kDialFaultError);
  EXPECT_EQ(HangUpConnection(handle), 0u);
  EXPECT_TRUE(ReturnsInTime([] { SetDialEventSink(nullptr); }));
}

// A link that never goes down, like a PPP daemon that ignores its hang-up signal.
class StuckDriver : public ras::LineDriver {
 public:
  // Dial enters only OpenPort and reports success on the link "stuck". WaitWhileUp keeps waiting
  // while Wait returns true. IsUp is always true and HangUp always false, so the line can never be
  // seen going down.
  std::string DeviceType() const override { return "modem"; }
  DWORD Validate(const ras::PhoneBookEntry&) const override { return 0; }
  ras::DialResult Dial(const ras::DialRequest&, ras::DialControl& control) override {
    control.Enter(ras::RASCS_OpenPort);
    return {0, "stuck"};
  }
  bool WaitWhileUp(const std::string&, ras::DialControl& control) override {
    while (control.Wait(std::chrono::hours(1))) {
    }
    return false;
  }
  bool IsUp(const std::string&) const override { return true; }
  bool HangUp(const std::string&) override { return false; }
};

TEST_F(LineFixture, TheHangUpLoopGivesUpOnALineThatWillNotGo) {
  // The entry's Driver=stuck picks this driver; registering nullptr at the end removes it.
  ras::RegisterLineDriver("stuck", std::make_shared<StuckDriver>());
  WritePhoneBook("[Stuck]\nDriver=stuck\n");
  const HRASCONN handle = DialThrough("Stuck");
  ASSERT_NE(handle, 0u);

  const HangUpPolicy policy{std::chrono::milliseconds(10), std::chrono::milliseconds(100)};
  const auto started = std::chrono::steady_clock::now();
  const DWORD result = HangUpConnection(handle, policy);
  // The hang-up must last at least policy.limit (100 ms) before giving ERROR_TIMEOUT, and that
  // code must have a text.
  EXPECT_GE(std::chrono::steady_clock::now() - started, policy.limit);
  EXPECT_EQ(result, ras::ERROR_TIMEOUT);
  EXPECT_FALSE(RasErrorText(result).empty());

  ras::RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), 0u);
  // Even after the timeout, the connection's status reads as Disconnected.
  EXPECT_EQ(status.rasconnstate, ras::RASCS_Disconnected);
  ras::RegisterLineDriver("stuck", nullptr);
}

}  // namespace
}  // namespace agent
