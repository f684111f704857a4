/*
 * Exercises the dialing API (RasDialA with a type-0 notifier, status queries, RasHangUpA,
 * connection listing and error strings) against simulated-modem entries and two drivers defined
 * here. Each test writes a phone book through LineFixture, dials, and reads the notifier events
 * that NotifierLog records. From them it checks the order of states, that at most one event
 * carries an error, and what the handle answers afterwards. PromptlyWatchedLine and RaisingLine
 * are process-wide objects that SetUp registers under a driver name and TearDown unregisters with
 * nullptr.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/ras/Dialer.h"
#include "platform/ras/SimulatedModem.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

namespace platform::ras {
namespace {

using testing::kFullDial;
using testing::LineFixture;
using testing::NotifierEvent;
using testing::NotifierLog;
using testing::States;

// Wraps the fixture's Dial with the check that a handle came back.
class DialTest : public LineFixture {
 protected:
  HRASCONN Dial(const std::string& entry, const std::string& user = "",
                const std::string& password = "") {
    const HRASCONN handle = LineFixture::Dial(entry, user, password);
    EXPECT_NE(handle, 0u);
    return handle;
  }
};

TEST_F(DialTest, WalksTheStatesOfARealDialOnAThreadOfItsOwnAndConnects) {
  WritePhoneBook(Entry("Office"));
  const HRASCONN handle = Dial("office");
  const auto events = NotifierLog::Instance().WaitForDialEnd();

  // The event states must match kFullDial exactly, with no error, and the notifier must run on a
  // thread other than the caller's.
  EXPECT_EQ(States(events), kFullDial);
  for (const auto& e : events) {
    EXPECT_EQ(e.message, WM_RASDIALEVENT);
    EXPECT_EQ(e.error, 0u);
    EXPECT_NE(e.thread, std::this_thread::get_id());
  }

  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  EXPECT_EQ(status.dwError, 0u);
  // A simulated-modem entry reports the device type "modem".
  EXPECT_STREQ(status.szDeviceType, "modem");

  const auto connections = Connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(connections[0].hrasconn, handle);
  EXPECT_STREQ(connections[0].szEntryName, "Office");
}

// One failing dial: the entry keys, the credentials given, and the state and error the dial must
// end in.
struct FailureCase {
  std::string settings;
  std::string user, password;
  RASCONNSTATE failingState;
  DWORD error;
  friend void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.error << " " << c.user << "/" << c.password;
  }
};

class DialFailureTest : public DialTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DialFailureTest, EndsInTheErrorOfTheOutcomeAtItsState) {
  const FailureCase& c = GetParam();
  WritePhoneBook(Entry("Office", c.settings));
  const HRASCONN handle = Dial("Office", c.user, c.password);
  const auto events = NotifierLog::Instance().WaitForDialEnd();

  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().state, c.failingState);
  EXPECT_EQ(events.back().error, c.error);
  // Exactly one event carries an error, the last one.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](auto& e) { return e.error != 0; }), 1);
  EXPECT_NE(RasErrorMessage(c.error), nullptr);

  // A failed dial keeps its line, as on Windows, until it is hung up.
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.dwError, c.error);
  // A failed line is not listed, yet it still blocks a second dial of its entry.
  EXPECT_TRUE(Connections().empty());
  const RASDIALPARAMSA params = Params("Office");
  HRASCONN second = 0;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &second), ERROR_PORT_ALREADY_OPEN);
  EXPECT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  EXPECT_EQ(Status(handle, status), ERROR_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, DialFailureTest,
    ::testing::Values(FailureCase{"Outcome=busy\n", "", "", RASCS_ConnectDevice, ERROR_LINE_BUSY},
                      FailureCase{"Outcome=No-Answer\n", "", "", RASCS_ConnectDevice,
                                  ERROR_NO_ANSWER},
                      FailureCase{"UserName=ann\nPassword=secret\n", "ann", "wrong",
                                  RASCS_Authenticate, ERROR_AUTHENTICATION_FAILURE},
                      FailureCase{"UserName=ann\nPassword=secret\n", "Ann", "secret",
                                  RASCS_Authenticate, ERROR_AUTHENTICATION_FAILURE},
                      FailureCase{"Password=secret\n", "", "", RASCS_Authenticate,
                                  ERROR_AUTHENTICATION_FAILURE}));

TEST_F(DialTest, MatchingCredentialsConnect) {
  WritePhoneBook(Entry("Office", "UserName=ann\nPassword=secret\n"));
  Dial("Office", "ann", "secret");
  EXPECT_EQ(States(NotifierLog::Instance().WaitForDialEnd()), kFullDial);
}

TEST_F(DialTest, ASecondDialOfAnOpenEntryFailsWithPortAlreadyOpen) {
  // DelayConnectDevice=60000 holds Office at ConnectDevice for far longer than the test runs.
  WritePhoneBook(Entry("Office", "DelayConnectDevice=60000\n") + Entry("Home"));
  const HRASCONN first = Dial("Office");
  NotifierLog::Instance().WaitFor([](auto& e) { return e.state == RASCS_ConnectDevice; });

  // "OFFICE" still finds Office.
  const RASDIALPARAMSA params = Params("OFFICE");
  HRASCONN second = 0;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &second),
            ERROR_PORT_ALREADY_OPEN);
  // Another entry has a line of its own.
  const HRASCONN other = Dial("Home");
  EXPECT_NE(other, first);

  // Hanging up mid-dial ends it at once and frees the line.
  EXPECT_EQ(RasHangUpA(first), ERROR_SUCCESS);
  RASCONNSTATUSA status;
  EXPECT_EQ(Status(first, status), ERROR_INVALID_HANDLE);
  EXPECT_NE(Dial("Office"), 0u);
}

TEST_F(DialTest, AfterHangUpTheStatusQueryAnswersInvalidHandle) {
  WritePhoneBook(Entry("Office"));
  const HRASCONN handle = Dial("Office");
  NotifierLog::Instance().WaitForDialEnd();
  EXPECT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  RASCONNSTATUSA status;
  EXPECT_EQ(Status(handle, status), ERROR_INVALID_HANDLE);
  // A second hang-up of the same handle is refused.
  EXPECT_EQ(RasHangUpA(handle), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(Connections().empty());
}

TEST_F(DialTest, ALineThatDropsTellsItsNotifierAndLeavesTheEnumeration) {
  // DropAfter=0.05 drops the link soon after Connected.
  WritePhoneBook(Entry("Office", "DropAfter=0.05\n"));
  const HRASCONN handle = Dial("Office");
  const auto events =
      NotifierLog::Instance().WaitFor([](auto& e) { return e.state == RASCS_Disconnected; });
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().state, RASCS_Disconnected);
  EXPECT_EQ(events.back().error, 0u);
  // The state just before Disconnected is Connected.
  EXPECT_EQ(events[events.size() - 2].state, RASCS_Connected);

  EXPECT_TRUE(Connections().empty());
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Disconnected);
  EXPECT_EQ(status.dwError, ERROR_PORT_DISCONNECTED);
  // The entry can be dialed again at once.
  Dial("Office");
  EXPECT_EQ(Status(handle, status), ERROR_INVALID_HANDLE);
}

TEST_F(DialTest, ALineHungUpByAnotherProcessIsReportedAsADropAndAnOwnHangUpIsNot) {
  WritePhoneBook(Entry("Office"));
  const HRASCONN outside = Dial("Office");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().state, RASCS_Connected);
  HangUpAsAnotherProcess(outside);
  const auto events =
      NotifierLog::Instance().WaitFor([](auto& e) { return e.state == RASCS_Disconnected; });
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().state, RASCS_Disconnected);
  EXPECT_EQ(events.back().error, 0u);
  EXPECT_TRUE(Connections().empty());

  NotifierLog::Instance().Clear();
  const HRASCONN own = Dial("Office");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().state, RASCS_Connected);
  NotifierLog::Instance().Clear();
  ASSERT_EQ(RasHangUpA(own), ERROR_SUCCESS);
  // Three times the watch's look-around: a report would have come by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(NotifierLog::Instance().Events().empty());
}

TEST_F(DialTest, ADialHungUpByAnotherProcessEndsInADisconnectThatIsNoError) {
  WritePhoneBook(Entry("Office", "DelayConnectDevice=60000\n"));
  const HRASCONN handle = Dial("Office");
  const auto dialing = [](const NotifierEvent& e) { return e.state == RASCS_ConnectDevice; };
  const auto before = NotifierLog::Instance().WaitFor(dialing);
  ASSERT_TRUE(std::any_of(before.begin(), before.end(), dialing));
  // The hang-up comes while the dial is still held at ConnectDevice.
  HangUpAsAnotherProcess(handle);
  // Without the news the dialing program would wait for the rest of the minute.
  const auto after =
      NotifierLog::Instance().WaitFor([](auto& e) { return e.state == RASCS_Disconnected; });
  EXPECT_EQ(after.back().state, RASCS_Disconnected);
  EXPECT_EQ(after.back().error, 0u);
  EXPECT_TRUE(Connections().empty());
}

// A line whose watch sees the link go the moment anyone takes it down, before the
// process that took it down has removed its record: as NetworkManager's signal or pppd's
// exit reaches the dialing process while a hang-up elsewhere still holds the table.
class PromptlyWatchedLine : public LineDriver {
 public:
  // One per process: a type-0 notifier carries no context.
  static const std::shared_ptr<PromptlyWatchedLine>& Shared() {
    static const auto line = std::make_shared<PromptlyWatchedLine>();
    return line;
  }

  // Sets the link up again for a fresh test, because the shared object outlives each test.
  void Raise() {
    std::lock_guard lock(mutex_);
    up_ = true;
  }

  std::string DeviceType() const override { return "modem"; }
  DWORD Validate(const PhoneBookEntry&) const override { return ERROR_SUCCESS; }
  // Enters every kFullDial state but Connected. The test still sees Connected, so the dialer
  // reports it itself once Dial returns success.
  DialResult Dial(const DialRequest&, DialControl& control) override {
    for (const RASCONNSTATE state : kFullDial) {
      // Enter answers false once the dial has been hung up.
      if (state != RASCS_Connected && !control.Enter(state))
        return {ERROR_PORT_DISCONNECTED, ""};
    }
    // The second member is the link name. This driver ignores the names it is later given.
    return {ERROR_SUCCESS, "watched-link"};
  }
  // Waits in 20 ms slices, and HangUp wakes it at once. It returns true when the link has gone and
  // false when the dialer asks it to stop.
  bool WaitWhileUp(const std::string&, DialControl& control) override {
    std::unique_lock lock(mutex_);
    while (up_) {
      changed_.wait_for(lock, std::chrono::milliseconds(20));
      if (!up_)
        break;
      // A zero wait answers whether to stop without looking at the table.
      lock.unlock();
      const bool goOn = control.Wait(std::chrono::milliseconds(0));
      lock.lock();
      if (!goOn)
        return false;
    }
    return true;
  }
  bool IsUp(const std::string&) const override {
    std::lock_guard lock(mutex_);
    return up_;
  }
  bool HangUp(const std::string&) override {
    {
      std::lock_guard lock(mutex_);
      up_ = false;
    }
    // Notified after the lock is released, so the woken waiter can take the mutex at once.
    changed_.notify_all();
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool up_ = true;
};

struct WatchedHangUpCase {
  const char* name;
  bool byAnotherProcess;
  // What the dialing program hears after Connected.
  std::vector<RASCONNSTATE> reports;
  friend void PrintTo(const WatchedHangUpCase& c, std::ostream* os) { *os << c.name; }
};

class PromptlyWatchedLineTest : public DialTest,
                                public ::testing::WithParamInterface<WatchedHangUpCase> {
 protected:
  void SetUp() override {
    DialTest::SetUp();
    // Raised before registering, so a hang-up left by the previous test does not start this one
    // with the link down.
    PromptlyWatchedLine::Shared()->Raise();
    RegisterLineDriver("watched", PromptlyWatchedLine::Shared());
    WritePhoneBook("[Office]\nDriver=watched\n");
  }
  void TearDown() override {
    DialTest::TearDown();
    RegisterLineDriver("watched", nullptr);
  }
};

TEST_P(PromptlyWatchedLineTest,
       AHangUpIsReportedOnceWhenAnotherProcessMadeItAndNeverWhenThisOneDid) {
  const WatchedHangUpCase& c = GetParam();
  const HRASCONN handle = Dial("Office");
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().state, RASCS_Connected);
  NotifierLog::Instance().Clear();
  if (c.byAnotherProcess)
    HangUpAsAnotherProcess(handle);
  else
    ASSERT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  // Only the hang-up from another process is waited for. An own hang-up must produce no report at
  // all.
  if (!c.reports.empty())
    NotifierLog::Instance().WaitFor([](auto& e) { return e.state == RASCS_Disconnected; });
  // Three times the watch's look-around: a second report would have come by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto events = NotifierLog::Instance().Events();
  EXPECT_EQ(States(events), c.reports);
  for (const auto& e : events)
    EXPECT_EQ(e.error, 0u);
  EXPECT_TRUE(Connections().empty());
}

INSTANTIATE_TEST_SUITE_P(
    HangUps, PromptlyWatchedLineTest,
    ::testing::Values(WatchedHangUpCase{"ByAnotherProcess", true, {RASCS_Disconnected}},
                      WatchedHangUpCase{"ByThisProcess", false, {}}),
    platform::testing::CaseName());

struct RefusalCase {
  std::string phoneBook;
  std::string entry;
  DWORD error;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) {
    // Line breaks become spaces, so each case prints on one line.
    std::string text = c.phoneBook;
    std::replace(text.begin(), text.end(), '\n', ' ');
    *os << c.error << " " << text;
  }
};

class DialRefusalTest : public DialTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DialRefusalTest, FailsAtOnceWithoutAHandle) {
  WritePhoneBook(GetParam().phoneBook);
  const RASDIALPARAMSA params = Params(GetParam().entry);
  // Preset to a nonzero value, so the test shows that a refused dial writes 0.
  HRASCONN handle = 77;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle),
            GetParam().error);
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(Connections().empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadEntries, DialRefusalTest,
    ::testing::Values(
        RefusalCase{"[Office]\nDelay=1\n", "Home", ERROR_CANNOT_FIND_PHONEBOOK_ENTRY},
        RefusalCase{"[Office]\nDriver=pppd-on-mars\n", "Office", ERROR_DEVICETYPE_DOES_NOT_EXIST},
        RefusalCase{"[Office]\nOutcome=maybe\n", "Office", ERROR_CORRUPT_PHONEBOOK},
        RefusalCase{"[Office]\nDelay=-5\n", "Office", ERROR_CORRUPT_PHONEBOOK},
        RefusalCase{"[Office]\nDelayAuthenticate=soon\n", "Office", ERROR_CORRUPT_PHONEBOOK},
        RefusalCase{"[Office]\nDropAfter=1e400\n", "Office", ERROR_CORRUPT_PHONEBOOK}));

TEST_F(DialTest, RejectsParametersOutsideTheWindowsContract) {
  WritePhoneBook(Entry("Office"));
  RASDIALPARAMSA params = Params("Office");
  HRASCONN handle = 0;
  // 1 is refused as the notifier type, a null handle pointer is refused, and then a dwSize the
  // call does not accept.
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 1, &NotifierLog::Notifier, &handle),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, nullptr),
            ERROR_INVALID_PARAMETER);
  params.dwSize = 1048;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle),
            ERROR_INVALID_SIZE);
  // An entry name filling its whole field without a NUL is read no further than the field.
  std::fill(std::begin(params.szEntryName), std::end(params.szEntryName), 'x');
  params.dwSize = sizeof(params);
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle),
            ERROR_CANNOT_FIND_PHONEBOOK_ENTRY);
  // Zero-filled, with a dwSize the call rejects. It answers ERROR_INVALID_SIZE although handle 1
  // was never issued, so the size is checked first.
  RASCONNSTATUSA status{};
  status.dwSize = 156;
  EXPECT_EQ(RasGetConnectStatusA(1, &status), ERROR_INVALID_SIZE);
  EXPECT_EQ(RasHangUpA(0), ERROR_INVALID_HANDLE);
}

// A line whose notifier or driver raises part of the way, like a send that fails for
// want of memory: the dial must end in an error of its own, not end the process.
class RaisingLine : public LineDriver {
 public:
  // Where the failure comes from: the notifier, the driver, or neither.
  struct Plan {
    // The state at which the notifier raises, once; RASCS_Disconnected for never.
    RASCONNSTATE notifierRaisesAt = RASCS_Disconnected;
    bool driverRaises = false;
  };

  // One per process: a type-0 notifier carries no context.
  static const std::shared_ptr<RaisingLine>& Shared() {
    static const auto line = std::make_shared<RaisingLine>();
    return line;
  }
  static RaisingLine& Instance() { return *Shared(); }

  // Set before registering, since the fields are shared by every test in the process.
  void Arm(Plan plan) {
    plan_ = plan;
    raised_ = false;
    hangUps_ = 0;
  }
  int HangUps() const { return hangUps_; }

  // Logs the event first, so the event that raises is still recorded. exchange(true) lets it raise
  // on one matching event only, and only on an event without an error.
  static void Notifier(UINT message, RASCONNSTATE state, DWORD error) {
    NotifierLog::Notifier(message, state, error);
    RaisingLine& line = Instance();
    if (error == 0 && state == line.plan_.notifierRaisesAt && !line.raised_.exchange(true))
      throw std::runtime_error("the notification could not be sent");
  }

  std::string DeviceType() const override { return "modem"; }
  DWORD Validate(const PhoneBookEntry&) const override { return ERROR_SUCCESS; }
  // With driverRaises set, it throws right after entering OpenPort, the first state.
  DialResult Dial(const DialRequest&, DialControl& control) override {
    for (const RASCONNSTATE state : {RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice}) {
      if (!control.Enter(state))
        return {ERROR_PORT_DISCONNECTED, ""};
      if (plan_.driverRaises)
        throw std::bad_alloc();
    }
    return {ERROR_SUCCESS, "raising-link"};
  }
  // Waits in one-hour slices until the dialer says stop, then reports that it was stopped.
  bool WaitWhileUp(const std::string&, DialControl& control) override {
    while (control.Wait(std::chrono::hours(1))) {
    }
    return false;
  }
  // The link counts as up until the first HangUp.
  bool IsUp(const std::string&) const override { return hangUps_ == 0; }
  bool HangUp(const std::string&) override {
    ++hangUps_;
    return true;
  }

 private:
  Plan plan_;
  std::atomic<bool> raised_{false};
  std::atomic<int> hangUps_{0};
};

// One fault: its plan, the state that reports the error, and whether the driver's HangUp must have
// run.
struct RaisingCase {
  const char* name;
  RaisingLine::Plan plan;
  RASCONNSTATE failedAt;
  // Connected already: the line the dialing program never heard of is hung up.
  bool linkHungUp;
  friend void PrintTo(const RaisingCase& c, std::ostream* os) { *os << c.name; }
};

class RaisingLineTest : public DialTest, public ::testing::WithParamInterface<RaisingCase> {
 protected:
  void SetUp() override {
    DialTest::SetUp();
    RaisingLine::Instance().Arm(GetParam().plan);
    RegisterLineDriver("raising", RaisingLine::Shared());
    WritePhoneBook("[Office]\nDriver=raising\n");
  }
  void TearDown() override {
    DialTest::TearDown();
    RegisterLineDriver("raising", nullptr);
  }
};

TEST_P(RaisingLineTest, EndsTheDialInUnknownErrorAndKeepsItsLineUntilHungUp) {
  const RaisingCase& c = GetParam();
  const RASDIALPARAMSA params = Params("Office");
  HRASCONN handle = 0;
  ASSERT_EQ(RasDialA(nullptr, nullptr, &params, 0, &RaisingLine::Notifier, &handle), ERROR_SUCCESS);
  // Waits for the first event that carries an error.
  const auto events = NotifierLog::Instance().WaitFor([](auto& e) { return e.error != 0; });

  // Told once, at the state it failed in; nothing more comes after the error.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().state, c.failedAt);
  EXPECT_EQ(events.back().error, kDialFaultError);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // 300 ms later no event has followed the error.
  EXPECT_EQ(NotifierLog::Instance().Events().size(), events.size());

  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.dwError, kDialFaultError);
  EXPECT_NE(RasErrorMessage(status.dwError), nullptr);
  // HangUp runs only when the fault came after Connected.
  EXPECT_EQ(RaisingLine::Instance().HangUps(), c.linkHungUp ? 1 : 0);
  EXPECT_TRUE(Connections().empty());
  HRASCONN second = 0;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &second), ERROR_PORT_ALREADY_OPEN);
  EXPECT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  EXPECT_EQ(Status(handle, status), ERROR_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RaisingLineTest,
    ::testing::Values(
        RaisingCase{"NotifierAtTheFirstState", {RASCS_OpenPort}, RASCS_OpenPort, false},
        RaisingCase{"NotifierMidDial", {RASCS_PortOpened}, RASCS_PortOpened, false},
        RaisingCase{"NotifierOnConnected", {RASCS_Connected}, RASCS_Connected, true},
        RaisingCase{"Driver", {RASCS_Disconnected, true}, RASCS_OpenPort, false}),
    platform::testing::CaseName());

TEST_F(DialTest, ADialOnTheCallingThreadWhoseDriverRaisesReturnsUnknownError) {
  RaisingLine::Instance().Arm({RASCS_Disconnected, true});
  RegisterLineDriver("raising", RaisingLine::Shared());
  WritePhoneBook("[Office]\nDriver=raising\n");
  const RASDIALPARAMSA params = Params("Office");
  HRASCONN handle = 0;
  // With a null notifier the dial runs to its end before returning, so the fault comes back as the
  // return value while the handle is still written.
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &handle), kDialFaultError);
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(handle, status), ERROR_SUCCESS);
  EXPECT_EQ(status.dwError, kDialFaultError);
  EXPECT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  RegisterLineDriver("raising", nullptr);
}

TEST(RasErrorStrings, KnowsTheLineErrorsAndRefusesOthers) {
  char text[256];
  ASSERT_EQ(RasGetErrorStringA(ERROR_LINE_BUSY, text, sizeof(text)), ERROR_SUCCESS);
  EXPECT_STREQ(text, "The line is busy.");
  ASSERT_EQ(RasGetErrorStringA(ERROR_PORT_ALREADY_OPEN, text, sizeof(text)), ERROR_SUCCESS);
  EXPECT_STREQ(text, "The port is already open.");
  // 599 has no text, and a 5-byte buffer cannot hold "The line is busy.". For a code without text,
  // SystemMessageText gives an empty string.
  EXPECT_EQ(RasGetErrorStringA(599, text, sizeof(text)), ERROR_INVALID_PARAMETER);
  char tiny[5];
  EXPECT_EQ(RasGetErrorStringA(ERROR_LINE_BUSY, tiny, sizeof(tiny)), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(SystemMessageText(ERROR_INVALID_HANDLE), "The handle is invalid.");
  EXPECT_EQ(SystemMessageText(599), "");
}

}  // namespace
}  // namespace platform::ras
