// The NetworkManager driver through the line service, against python-dbusmock's
// NetworkManager on a private system bus. The template activates a profile at once; the
// tests that follow a dial step by step make activations wait and send the device's and
// the active connection's StateChanged themselves, as NetworkManager does.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/ras/DialFailureText.h"
#include "platform/ras/NetworkManagerDriver.h"
#include "platform/ras/tests/NetworkManagerMock.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/ras/tests/ReadmeExamples.h"
#include "platform/tests/TestNames.h"

namespace platform::ras {
namespace {

using testing::Eventually;
using testing::kFullDial;
using testing::NetworkManagerMock;
using testing::NotifierEvent;
using testing::NotifierLog;
using testing::States;

// The uuid given to the mock's profile; the link-text tests use it to match the profile, or a
// different value to miss it.
constexpr const char* kUuid = "5f1b4c2e-8a3d-4e6f-9b0a-1c2d3e4f5a6b";

// The README's NetworkManager example, the entry every test dials.
std::string ReadmeEntry() {
  // The first README block that contains the driver key; an empty result makes SetUp fail with a
  // message.
  const auto blocks = testing::ReadmeIniBlocks("Driver=networkmanager");
  return blocks.empty() ? "" : blocks.front();
}

// Returns the text after "key=" on the first line that starts with it, or "" when no line does.
// For example, with key Connection the line "Connection=Office" gives "Office". Because the '=' is
// part of the prefix, a line such as "ConnectionX=..." does not match.
std::string ValueOf(const std::string& block, const std::string& key) {
  std::istringstream lines(block);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + "=", 0) == 0)
      return line.substr(key.size() + 1);
  }
  return "";
}

// Expects the block to open with "[name]" and takes the characters between the first one and the
// first ']'; "[Office]\n..." gives "Office".
std::string EntryName(const std::string& block) {
  return block.substr(1, block.find(']') - 1);
}

class NetworkManagerDriverTest : public testing::LineFixture {
 protected:
  // The skip comes before LineFixture::SetUp, which is why TearDown returns early when the test is
  // skipped. The entry is read first and written to the phone book only after the fixture has set
  // up.
  void SetUp() override {
    if (const std::string missing = testing::NetworkManagerMockMissing(); !missing.empty())
      GTEST_SKIP() << missing;
    entry_ = ReadmeEntry();
    ASSERT_FALSE(entry_.empty()) << "the README has no Driver=networkmanager example";
    name_ = EntryName(entry_);
    LineFixture::SetUp();
    WritePhoneBook(entry_);
  }

  void TearDown() override {
    if (IsSkipped())
      return;
    LineFixture::TearDown();
    nm_.reset();
  }

  // NetworkManager with a modem and the README entry's profile.
  void StartNetworkManager() {
    // Starts the mock in the scratch directory, then adds the modem0 device and a profile named by
    // the entry's Connection key, carrying kUuid.
    nm_.emplace(dir_);
    modem_ = nm_->AddDevice("modem0");
    profile_ = nm_->AddProfile(ValueOf(entry_, "Connection"), kUuid);
  }

  HRASCONN Dial() { return LineFixture::Dial(name_); }

  // Waits until the dial has entered state.
  void WaitForState(RASCONNSTATE state) {
    // Stops at the wanted state or at the first event that carries an error. The assertion then
    // shows the error code and the failure text when an error came first.
    const auto events = NotifierLog::Instance().WaitFor(
        [&](const NotifierEvent& e) { return e.state == state || e.error != 0; });
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back().state, state)
        << "error " << events.back().error << ": " << FailureText();
  }

  // DialFailureText is given only the entry's name and driver, which is enough here to fetch the
  // text of this entry's last failure.
  std::string FailureText() const {
    PhoneBookEntry entry;
    entry.name = name_;
    entry.values = {{"Driver", "networkmanager"}};
    return DialFailureText(entry);
  }

  // The path of the one active connection (the dial's).
  std::string TheActiveConnection() {
    // Uses EXPECT rather than ASSERT because it returns a value; it gives "" when there is no
    // active connection.
    const auto active = nm_->ActiveConnections();
    EXPECT_EQ(active.size(), 1u);
    return active.empty() ? "" : active.front();
  }

  std::string entry_;
  std::string name_;
  std::optional<NetworkManagerMock> nm_;
  std::string modem_;
  std::string profile_;
};

TEST_F(NetworkManagerDriverTest, ConnectsWithEveryStateInOrderAndHangUpDeactivatesTheProfile) {
  StartNetworkManager();
  const HRASCONN handle = Dial();
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  EXPECT_EQ(States(events), kFullDial);
  EXPECT_EQ(events.back().error, 0u);
  ASSERT_EQ(Connections().size(), 1u);
  EXPECT_EQ(Connections()[0].hrasconn, handle);
  EXPECT_STREQ(Connections()[0].szDeviceType, "networkmanager");
  ASSERT_EQ(nm_->ActiveConnections().size(), 1u);

  EXPECT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  EXPECT_TRUE(nm_->ActiveConnections().empty());
  EXPECT_TRUE(Connections().empty());
}

// Activations wait, so the test moves the device itself. Device state 50 must bring
// AllDevicesConnected, 60 Authenticate, 70 Authenticated, and 100 together with active state 2 the
// end of the dial, in that order.
TEST_F(NetworkManagerDriverTest, TheStatesFollowTheDeviceAsItDials) {
  StartNetworkManager();
  nm_->ActivateStepwiseOn(modem_);
  Dial();
  WaitForState(RASCS_ConnectDevice);
  const std::string active = TheActiveConnection();
  nm_->ActiveState(active, 1, 0);
  nm_->DeviceState(modem_, 40, 30, 0);
  nm_->DeviceState(modem_, 50, 40, 0);
  WaitForState(RASCS_AllDevicesConnected);
  // Nothing runs ahead of the device.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(NotifierLog::Instance().Events().back().state, RASCS_AllDevicesConnected);
  nm_->DeviceState(modem_, 60, 50, 0);
  WaitForState(RASCS_Authenticate);
  nm_->DeviceState(modem_, 70, 60, 0);
  WaitForState(RASCS_Authenticated);
  nm_->DeviceState(modem_, 100, 70, 0);
  nm_->ActiveState(active, 2, 0);
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  EXPECT_EQ(States(events), kFullDial);
  EXPECT_EQ(events.back().error, 0u);
}

struct ReasonCase {
  const char* name;
  std::uint32_t deviceReason;  // 0: the device stays silent (a VPN's does)
  std::uint32_t activeReason;
  DWORD error;
  const char* words;  // in the failure's text
  friend void PrintTo(const ReasonCase& c, std::ostream* os) {
    *os << "device " << c.deviceReason << ", connection " << c.activeReason << " -> " << c.error;
  }
};

class NetworkManagerFailureTest : public NetworkManagerDriverTest,
                                  public ::testing::WithParamInterface<ReasonCase> {};

// The device goes to state 40, then to 120 with the case's reason if it has one, and the active
// connection fails with its own reason. The error and text come from the device's reason when
// there is one; for example reason 23 gives 676 and "busy". Otherwise they come from the
// connection's reason, as in LoginFailedWithoutDevice.
TEST_P(NetworkManagerFailureTest, TheDevicesReasonGivesTheError) {
  const ReasonCase& c = GetParam();
  StartNetworkManager();
  nm_->ActivateStepwiseOn(modem_);
  Dial();
  WaitForState(RASCS_ConnectDevice);
  const std::string active = TheActiveConnection();
  nm_->DeviceState(modem_, 40, 30, 0);
  if (c.deviceReason != 0)
    nm_->DeviceState(modem_, 120, 40, c.deviceReason);
  // As NetworkManager does: the active connection's reason is generic when the device
  // has one.
  nm_->ActiveState(active, 4, c.activeReason);
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().error, c.error);
  // A failed dial must never have been reported as connected.
  EXPECT_NE(events.back().state, RASCS_Connected);
  EXPECT_NE(FailureText().find(c.words), std::string::npos) << FailureText();
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, NetworkManagerFailureTest,
    ::testing::Values(ReasonCase{"ModemBusy", 23, 3, 676, "busy"},
                      ReasonCase{"NoDialTone", 24, 3, 680, "no dial tone"},
                      ReasonCase{"NoCarrier", 25, 3, 679, "no carrier"},
                      ReasonCase{"DialTimeout", 26, 3, 678, "timed out"},
                      ReasonCase{"NoSecrets", 7, 3, 691, "secrets"},
                      ReasonCase{"PppFailed", 14, 3, 734, "PPP"},
                      ReasonCase{"PppDisconnect", 13, 3, 629, "PPP peer"},
                      ReasonCase{"UnknownDeviceReason", 999, 3, 651, "device reason 999"},
                      ReasonCase{"LoginFailedWithoutDevice", 0, 10, 691, "login failed"},
                      // nmcli connection down while the dial runs.
                      ReasonCase{"UserRequested", 39, 2, 631, "on request"}),
    platform::testing::CaseName());

// Deactivating a connected profile must give exactly one Disconnected event and remove the line;
// after the 300 ms wait the log must still hold only that one event.
TEST_F(NetworkManagerDriverTest, ADropAfterConnectingIsReportedOnce) {
  StartNetworkManager();
  Dial();
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().state, RASCS_Connected);
  NotifierLog::Instance().Clear();
  nm_->Deactivate(TheActiveConnection());
  const auto events = NotifierLog::Instance().WaitFor(
      [](const NotifierEvent& e) { return e.state == RASCS_Disconnected; });
  ASSERT_EQ(States(events), std::vector<RASCONNSTATE>{RASCS_Disconnected});
  EXPECT_TRUE(Connections().empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(NotifierLog::Instance().Events().size(), 1u);
}

// A profile activated outside any dial is still listed, under the phone book entry's name, with a
// handle that Status and RasHangUpA accept.
TEST_F(NetworkManagerDriverTest, AProfileAlreadyActiveIsListedAsConnectedAndCanBeHungUp) {
  StartNetworkManager();
  nm_->Activate(profile_);
  const auto connections = Connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(std::string(connections[0].szEntryName), name_);
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(connections[0].hrasconn, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);
  // Listed once, however often asked.
  EXPECT_EQ(Connections().size(), 1u);

  EXPECT_EQ(RasHangUpA(connections[0].hrasconn), ERROR_SUCCESS);
  EXPECT_TRUE(nm_->ActiveConnections().empty());
  EXPECT_TRUE(Connections().empty());
}

// The dial must still report every state and must reuse the existing activation, not add a second
// one.
TEST_F(NetworkManagerDriverTest, DialingAProfileAlreadyActiveTakesItAsItStands) {
  StartNetworkManager();
  const std::string active = nm_->Activate(profile_);
  // Dialed before anything listed the connections, so the line service has no record.
  Dial();
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  EXPECT_EQ(States(events), kFullDial);
  EXPECT_EQ(nm_->ActiveConnections(), std::vector<std::string>{active});
}

// A hang-up while the device is still dialing must deactivate the profile, and no event may carry
// an error.
TEST_F(NetworkManagerDriverTest, AHangUpDuringTheDialDeactivatesWithoutAnError) {
  StartNetworkManager();
  nm_->ActivateStepwiseOn(modem_);
  const HRASCONN handle = Dial();
  WaitForState(RASCS_ConnectDevice);
  ASSERT_EQ(nm_->ActiveConnections().size(), 1u);
  EXPECT_EQ(RasHangUpA(handle), ERROR_SUCCESS);
  EXPECT_TRUE(Eventually([&] { return nm_->ActiveConnections().empty(); }));
  for (const auto& e : NotifierLog::Instance().Events())
    EXPECT_EQ(e.error, 0u);
  EXPECT_TRUE(Connections().empty());
}

TEST_F(NetworkManagerDriverTest, AHangUpByAnotherProcessDuringTheDialDeactivatesToo) {
  StartNetworkManager();
  nm_->ActivateStepwiseOn(modem_);
  const HRASCONN handle = Dial();
  WaitForState(RASCS_ConnectDevice);
  HangUpAsAnotherProcess(handle);
  EXPECT_TRUE(Eventually([&] { return nm_->ActiveConnections().empty(); }));
}

// The link text is read from the shared line table; a fresh driver instance judges it from that
// text alone.
TEST_F(NetworkManagerDriverTest, ALaterProcessSeesTheLinkAndHangsItUp) {
  StartNetworkManager();
  const HRASCONN handle = Dial();
  ASSERT_EQ(NotifierLog::Instance().WaitForDialEnd().back().state, RASCS_Connected);
  std::string link;
  UpdateLineTable([&](LineTable& table) { link = table.Find(handle)->link; });
  // What another process has: the driver and the link text, nothing of this dial.
  NetworkManagerDriver other;
  EXPECT_TRUE(other.IsUp(link));
  HangUpAsAnotherProcess(handle);
  EXPECT_TRUE(nm_->ActiveConnections().empty());
  EXPECT_FALSE(other.IsUp(link));
  // The dialing process's watch hears of it once.
  const auto events = NotifierLog::Instance().WaitFor(
      [](const NotifierEvent& e) { return e.state == RASCS_Disconnected; });
  EXPECT_EQ(events.back().state, RASCS_Disconnected);
}

// Each text is empty, of another driver, missing a field, naming another profile, or carrying a
// 5000-character uuid. For each one IsUp is false and HangUp still reports success.
TEST_F(NetworkManagerDriverTest, ALinkTextNotOfThisDriverIsNeverUp) {
  StartNetworkManager();
  nm_->Activate(profile_);
  const std::string active = TheActiveConnection();
  NetworkManagerDriver driver;
  NetworkManagerLink link;
  for (const std::string& text : std::vector<std::string>{
           std::string(""), std::string("command-link 1\nentry=x\n"),
           "networkmanager-link 1\nactive=not a path\nuuid=" + std::string(kUuid) + "\n",
           "networkmanager-link 1\nactive=" + active + "\n",
           "networkmanager-link 1\nactive=" + active + "\nuuid=another-profile\n",
           "networkmanager-link 1\nactive=" + active + "\nuuid=" + std::string(5000, 'x') + "\n"}) {
    EXPECT_FALSE(driver.IsUp(text)) << text;
    EXPECT_TRUE(driver.HangUp(text)) << text;
  }
  // None of them touched the profile's real activation.
  EXPECT_EQ(nm_->ActiveConnections(), std::vector<std::string>{active});
  // A well-formed link with the real active path and kUuid is up, so the false results above come
  // from the texts themselves.
  EXPECT_TRUE(driver.IsUp(NetworkManagerLink{active, kUuid}.ToText()));
}

// Each entry lacks Connection, has a Timeout of 0 or not a number, or has a 2000-character
// Connection. RasDialA itself must return ERROR_CORRUPT_PHONEBOOK, before any mock is started.
TEST_F(NetworkManagerDriverTest, AnEntryWithAMissingOrBadKeyIsRefusedAtOnce) {
  for (const std::string& keys : std::vector<std::string>{
           "", "Connection=Office\nTimeout=0\n", "Connection=Office\nTimeout=soon\n",
           "Connection=" + std::string(2000, 'x') + "\n"}) {
    WritePhoneBook("[" + name_ + "]\nDriver=networkmanager\n" + keys);
    const RASDIALPARAMSA params = Params(name_);
    HRASCONN handle = 0;
    EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle),
              ERROR_CORRUPT_PHONEBOOK)
        << keys;
  }
}

struct MissingCase {
  const char* name;
  bool bus;
  bool networkManager;
  DWORD error;
  const char* words;
  friend void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name << " -> " << c.error;
  }
};

class NetworkManagerMissingTest : public NetworkManagerDriverTest,
                                  public ::testing::WithParamInterface<MissingCase> {};

// There are three setups: no system bus at all, a bus without NetworkManager, and NetworkManager
// without the entry's profile. Each must end the dial with the case's error, and the failure text
// must be a single line.
TEST_P(NetworkManagerMissingTest, TheDialFailsAtOnceNamingWhatIsMissing) {
  const MissingCase& c = GetParam();
  if (c.bus) {
    // The second argument tells the mock whether to run NetworkManager on the bus; the profile it
    // gets has another name, so the entry's profile is missing.
    nm_.emplace(dir_, c.networkManager);
    if (c.networkManager)
      nm_->AddProfile("Some other profile", kUuid);
  } else {
    // The bus address names a socket that does not exist in the scratch directory.
    const std::string nowhere = "unix:path=" + (dir_ / "no-bus-here").string();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", nowhere.c_str(), 1);
  }
  // Listing the connections finds nothing and fails nothing.
  EXPECT_TRUE(Connections().empty());
  Dial();
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().error, c.error);
  const std::string text = FailureText();
  EXPECT_NE(text.find(c.words), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  if (!c.bus)
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

INSTANTIATE_TEST_SUITE_P(
    Missing, NetworkManagerMissingTest,
    ::testing::Values(MissingCase{"NoSystemBus", false, false, ERROR_DEVICETYPE_DOES_NOT_EXIST,
                                  "install the package network-manager"},
                      MissingCase{
                          "NoNetworkManager", true, false, ERROR_DEVICETYPE_DOES_NOT_EXIST,
                          "NetworkManager is not running: install the package network-manager"},
                      MissingCase{"NoSuchProfile", true, true, ERROR_CANNOT_FIND_PHONEBOOK_ENTRY,
                                  "no profile with the id or uuid"}),
    platform::testing::CaseName());

// nimbrelctl's output and exit status.
struct CtlRun {
  // Stays -1 when the spawn fails or the child does not exit normally.
  int status = -1;
  std::string out, err;
};

class NimbrelctlNetworkManagerTest : public NetworkManagerDriverTest {
 protected:
  void SetUp() override {
    if (access(NIMBRELCTL, X_OK) != 0)
      GTEST_SKIP() << NIMBRELCTL << " is not built (target nimbrelctl)";
    NetworkManagerDriverTest::SetUp();
    setenv("NIMBREL_BUS", "loopback", 1);
  }

  // Runs "nimbrelctl line <words> --phonebook <path>" with standard input from /dev/null, and
  // output and errors written to files in the scratch directory. The files are truncated on each
  // run and read back after the child exits.
  CtlRun Run(const std::vector<std::string>& words) {
    std::vector<std::string> command{NIMBRELCTL, "line"};
    command.insert(command.end(), words.begin(), words.end());
    command.insert(command.end(), {"--phonebook", phoneBook_});
    std::vector<char*> argv;
    for (auto& word : command)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto out = dir_ / "ctl.out";
    const auto err = dir_ / "ctl.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    CtlRun run;
    if (posix_spawn(&child, NIMBRELCTL, &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::stringstream o, e;
    o << std::ifstream(out).rdbuf();
    e << std::ifstream(err).rdbuf();
    run.out = o.str();
    run.err = e.str();
    return run;
  }
};

// The dial must print the states, ending with Connected, and leave the profile active after the
// tool exits. The list must show the entry as connected, and hangup must deactivate the profile.
TEST_F(NimbrelctlNetworkManagerTest, DialPrintsTheStatesTheLineOutlivesItAndHangupEndsIt) {
  StartNetworkManager();
  const CtlRun dial = Run({"dial", name_});
  EXPECT_EQ(dial.status, 0) << dial.err;
  EXPECT_NE(dial.out.find("Connected\n"), std::string::npos) << dial.out;
  EXPECT_EQ(nm_->ActiveConnections().size(), 1u);
  const CtlRun list = Run({"list"});
  EXPECT_NE(list.out.find(name_ + "\tconnected"), std::string::npos) << list.out;
  const CtlRun hangup = Run({"hangup", name_});
  EXPECT_EQ(hangup.status, 0) << hangup.err;
  EXPECT_TRUE(nm_->ActiveConnections().empty());
}

// The dial runs on a thread because it blocks until the dial ends. Meanwhile the test fails the
// device with reason 23, and the tool must print exactly one line, starting with "error 676: ".
TEST_F(NimbrelctlNetworkManagerTest, ABusyModemPrintsOneErrorLine) {
  StartNetworkManager();
  nm_->ActivateStepwiseOn(modem_);
  std::optional<CtlRun> dial;
  std::thread dialing([&] { dial = Run({"dial", name_}); });
  ASSERT_TRUE(Eventually([&] { return nm_->ActiveConnections().size() == 1; }));
  const std::string active = nm_->ActiveConnections().front();
  nm_->DeviceState(modem_, 40, 30, 0);
  nm_->DeviceState(modem_, 120, 40, 23);
  nm_->ActiveState(active, 4, 3);
  dialing.join();
  ASSERT_TRUE(dial);
  EXPECT_NE(dial->status, 0);
  EXPECT_EQ(dial->err.rfind("error 676: ", 0), 0u) << dial->err;
  EXPECT_EQ(std::count(dial->err.begin(), dial->err.end(), '\n'), 1) << dial->err;
}

// The mock runs a bus without NetworkManager, and the whole of standard error is compared, error
// code included.
TEST_F(NimbrelctlNetworkManagerTest, NoNetworkManagerPrintsOneErrorLineNamingTheFix) {
  nm_.emplace(dir_, false);
  const CtlRun dial = Run({"dial", name_});
  EXPECT_NE(dial.status, 0);
  EXPECT_EQ(dial.err,
            "error 609: NetworkManager is not running: install the package network-manager and "
            "start it (systemctl start NetworkManager)\n");
}

}  // namespace
}  // namespace platform::ras
