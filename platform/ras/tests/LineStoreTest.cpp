/*
 * Tests the table of dial lines that is kept on disk and shared between processes. The table's
 * text form must round-trip and drop what it cannot parse, and handles must never be zero or
 * repeat. The directory that holds the table must be private; when a candidate folder under TMPDIR
 * is taken, a numbered sibling is used instead and the refusal is reported on standard error. The
 * cross-process tests spawn a separate dial helper binary and then find, check or hang up its line
 * from this process, including after the helper has been killed mid-dial. LineFixture supplies the
 * scratch directory, the phone book and the dial and listing helpers.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ras/LineStore.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

namespace platform::ras {
namespace {

using testing::LineFixture;

// The text appended after the valid table is a line that is not a record and a record line that
// does not parse; both are dropped, so exactly the one real record comes back.
TEST(LineTableText, RoundTripsAndDropsWhatItCannotRead) {
  LineTable table;
  table.nextHandle = 42;
  LineRecord record;
  record.handle = 41;
  // An entry name with spaces and a percent sign must come back unchanged.
  record.entry = "My office 100%";
  record.driver = "simulated-modem";
  record.deviceType = "modem";
  record.phase = LinePhase::Connected;
  record.state = RASCS_Connected;
  record.owner = {1234, 99};
  // An empty link must come back empty rather than vanish or shift the fields after it.
  record.link = "";
  table.lines.push_back(record);

  // The second argument is the boot identifier written into the text; parsing with another one, as
  // with boot-b below, yields no lines.
  const std::string text = FormatLineTable(table, "boot-a");
  const LineTable back = ParseLineTable(text + "garbage line\n7 9 0 0 1 1 a b c d\n", "boot-a");
  ASSERT_EQ(back.lines.size(), 1u);
  EXPECT_EQ(back.nextHandle, 42u);
  EXPECT_EQ(back.lines[0].entry, "My office 100%");
  EXPECT_EQ(back.lines[0].link, "");
  EXPECT_EQ(back.lines[0].phase, LinePhase::Connected);
  EXPECT_EQ(back.lines[0].owner.started, 99u);

  // Lines do not survive a restart of the machine; a damaged header is an empty table.
  EXPECT_TRUE(ParseLineTable(text, "boot-b").lines.empty());
  // Only the first line is replaced and every record line is kept, so the header alone decides the
  // result.
  EXPECT_TRUE(
      ParseLineTable("nimbrel-lines 2 boot-a 1\n" + text.substr(text.find('\n') + 1), "boot-a")
          .lines.empty());
  EXPECT_TRUE(ParseLineTable("", "boot-a").lines.empty());
}

// Starting at 0x7fffffff, the first allocation returns that value. With records holding 0x7fffffff
// and 1, the next allocation wraps without giving 0 and skips 1 because a record holds it, which
// lands on 2.
TEST(LineTableText, HandlesAreNeverZeroNorReused) {
  LineTable table;
  table.nextHandle = 0x7fffffff;
  const HRASCONN last = table.AllocateHandle();
  for (HRASCONN handle : {last, HRASCONN{1}}) {
    LineRecord record;
    record.handle = handle;
    table.lines.push_back(record);
  }
  const HRASCONN next = table.AllocateHandle();
  EXPECT_EQ(last, 0x7fffffffu);
  EXPECT_EQ(next, 2u);
}

// With the fixture's environment the store is run/nimbrel under the scratch directory, and it must
// carry no group or other permission bits at all.
TEST_F(LineFixture, TheRuntimeDirectoryIsPrivate) {
  const std::string directory = LineStoreDirectory();
  EXPECT_EQ(directory, (dir_ / "run" / "nimbrel").string());
  const auto perms = std::filesystem::status(directory).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);

  // A directory others can enter is not trusted with the lines.
  std::filesystem::permissions(directory, std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  // Once others may enter the first directory, the lookup falls back to nimbrel-<effective uid>
  // under TMPDIR. TMPDIR is unset again at the end so that later tests see the default.
  setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  std::filesystem::create_directory(dir_ / "tmp");
  EXPECT_EQ(LineStoreDirectory(),
            (dir_ / "tmp" / ("nimbrel-" + std::to_string(geteuid()))).string());
  unsetenv("TMPDIR");
}

// Without XDG_RUNTIME_DIR the folder in the temporary directory has a name anyone can
// guess; another user who makes it first must not be able to stop this user's dials.
struct ForeignFolder {
  // Also the test case's name, through CaseName and PrintTo.
  std::string name;
  // Makes the folder (or whatever stands there) at the path; false to skip the case.
  std::function<bool(const std::filesystem::path&)> make;
  std::string reason;  // part of the explanation on standard error
  friend void PrintTo(const ForeignFolder& c, std::ostream* os) { *os << c.name; }
};

class TakenRuntimeFolderTest : public LineFixture,
                               public ::testing::WithParamInterface<ForeignFolder> {
 protected:
  // Unsetting XDG_RUNTIME_DIR forces the TMPDIR fallback, and pointing TMPDIR into the scratch
  // directory keeps the guessable folder names inside the test.
  void SetUp() override {
    LineFixture::SetUp();
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::create_directory(dir_ / "tmp");
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
  }
  void TearDown() override {
    LineFixture::TearDown();
    unsetenv("TMPDIR");
  }

  // The guessed folder nimbrel-<euid> with an optional suffix; "" is the first choice and "-1" the
  // one expected after it.
  std::filesystem::path Candidate(const std::string& suffix = "") const {
    return dir_ / "tmp" / ("nimbrel-" + std::to_string(geteuid()) + suffix);
  }
};

// The first candidate is taken in the way the parameter describes, so the lookup must pick the -1
// folder. Standard error must name the refused folder, give the reason and name the folder used
// instead.
TEST_P(TakenRuntimeFolderTest, SaysWhichFolderAndWhyAndDialsFromAnotherOne) {
  if (!GetParam().make(Candidate()))
    GTEST_SKIP() << "needs root to give a folder to another user";
  ::testing::internal::CaptureStderr();
  const std::string directory = LineStoreDirectory();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(directory, Candidate("-1").string());
  EXPECT_NE(said.find(Candidate().string()), std::string::npos) << said;
  EXPECT_NE(said.find(GetParam().reason), std::string::npos) << said;
  EXPECT_NE(said.find(Candidate("-1").string()), std::string::npos) << said;

  // Every later look (another process of the user) finds the same folder, quietly.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LineStoreDirectory(), directory);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A real dial must then work and write its lines file into the fallback folder.
  WritePhoneBook(Entry("Office"));
  HRASCONN handle = 0;
  RASDIALPARAMSA params = Params("Office");
  ASSERT_EQ(RasDialA(nullptr, nullptr, &params, 0, &testing::NotifierLog::Notifier, &handle),
            ERROR_SUCCESS);
  testing::NotifierLog::Instance().WaitForDialEnd();
  ASSERT_EQ(Connections().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(directory) / "lines"));
}

INSTANTIATE_TEST_SUITE_P(
    Takers, TakenRuntimeFolderTest,
    ::testing::Values(ForeignFolder{"AnotherUsers",
                                    [](const std::filesystem::path& path) {
                                      // Only root can hand a folder to user 65534, so other users
                                      // skip this case.
                                      if (geteuid() != 0)
                                        return false;
                                      std::filesystem::create_directory(path);
                                      chmod(path.c_str(), 0700);
                                      return chown(path.c_str(), 65534, 65534) == 0;
                                    },
                                    "belongs to user 65534"},
                      ForeignFolder{"OpenToOthers",
                                    [](const std::filesystem::path& path) {
                                      std::filesystem::create_directory(path);
                                      return chmod(path.c_str(), 0777) == 0;
                                    },
                                    "others may enter it"},
                      ForeignFolder{"ASymbolicLink",
                                    [](const std::filesystem::path& path) {
                                      // The link's target is itself a private folder, so the link
                                      // alone is what makes the candidate unacceptable.
                                      std::filesystem::create_directory(path.string() + "-target");
                                      chmod((path.string() + "-target").c_str(), 0700);
                                      std::filesystem::create_directory_symlink(
                                          path.string() + "-target", path);
                                      return true;
                                    },
                                    "is no folder"},
                      ForeignFolder{"AFile",
                                    [](const std::filesystem::path& path) {
                                      // A plain file stands where the folder should be.
                                      std::ofstream(path) << "x";
                                      return true;
                                    },
                                    "is no folder"}),
    platform::testing::CaseName());

// All ten names are made open to everyone, so none can be used. The lookup returns an empty path
// and still names the first refused candidate.
TEST_F(TakenRuntimeFolderTest, WhenEveryCandidateIsTakenTheLinesAreRefusedWithTheReason) {
  for (const std::string suffix : {"", "-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "-9"}) {
    std::filesystem::create_directory(Candidate(suffix));
    chmod(Candidate(suffix).c_str(), 0777);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LineStoreDirectory(), "");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(Candidate().string()), std::string::npos) << said;

  // The callers' error stays the one they know.
  WritePhoneBook(Entry("Office"));
  HRASCONN handle = 0;
  RASDIALPARAMSA params = Params("Office");
  // The dial fails with the ordinary access-denied error instead of a code callers would not
  // expect.
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &testing::NotifierLog::Notifier, &handle),
            ERROR_ACCESS_DENIED);
  // The world-open folders are removed and tmp is made again empty before TearDown runs.
  std::filesystem::remove_all(dir_ / "tmp");
  std::filesystem::create_directory(dir_ / "tmp");
}

class CrossProcessTest : public LineFixture {
 protected:
  // Dials entry to its end in a process of its own (not a fork, which would inherit
  // the state of this process's dial threads).
  pid_t SpawnDialer(const std::string& entry) {
    // The helper receives the phone book path and the entry name as its arguments; the tests below
    // read its exit status, with 0 for a finished dial.
    std::vector<std::string> args{RAS_DIAL_HELPER, phoneBook_, entry};
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Passing environ gives the child this process's environment, including the variables the
    // fixture set.
    EXPECT_EQ(posix_spawn(&child, RAS_DIAL_HELPER, nullptr, nullptr, argv.data(), environ), 0);
    return child;
  }

  static int ExitStatus(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    // -1 means the child did not exit normally, for example it was killed by a signal, which the
    // kill test checks for.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(CrossProcessTest, AConnectionDialedByOneProcessIsFoundAndHungUpByAnother) {
  WritePhoneBook(Entry("Office"));
  const pid_t dialer = SpawnDialer("Office");
  ASSERT_EQ(ExitStatus(dialer), 0);

  // The dialing process is gone; its line is not.
  const auto connections = Connections();
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_STREQ(connections[0].szEntryName, "Office");
  RASCONNSTATUSA status;
  ASSERT_EQ(Status(connections[0].hrasconn, status), ERROR_SUCCESS);
  EXPECT_EQ(status.rasconnstate, RASCS_Connected);

  EXPECT_EQ(RasHangUpA(connections[0].hrasconn), ERROR_SUCCESS);
  EXPECT_EQ(Status(connections[0].hrasconn, status), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(Connections().empty());
}

TEST_F(CrossProcessTest, ADialerKilledMidDialLeavesNoLineBehind) {
  // The long DelayConnectDevice keeps the child's dial from finishing while the test runs, so the
  // kill lands mid-dial.
  WritePhoneBook(Entry("Office", "DelayConnectDevice=600000\n"));
  const pid_t dialer = SpawnDialer("Office");
  // Wait until the child's dial is recorded, then kill it without a chance to clean up.
  const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
  // Polls every 5 ms until the child's line shows up or kPatience runs out.
  while (Connections().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(Connections().size(), 1u);
  kill(dialer, SIGKILL);
  EXPECT_EQ(ExitStatus(dialer), -1);

  // Listing must drop the dead dialer's line, and a fresh dial of the same entry must then
  // succeed, so nothing of the killed dial blocks it.
  EXPECT_TRUE(Connections().empty());
  WritePhoneBook(Entry("Office"));
  const RASDIALPARAMSA params = Params("Office");
  HRASCONN handle = 0;
  EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, nullptr, &handle), ERROR_SUCCESS);
}

TEST_F(CrossProcessTest, ALineThatDroppedWhileNobodyWatchedIsGone) {
  // The tiny DropAfter makes the simulated line drop almost at once after connecting, after the
  // helper has already exited; the next listing must notice this and drop the line.
  WritePhoneBook(Entry("Office", "DropAfter=0.001\n"));
  const pid_t dialer = SpawnDialer("Office");
  ASSERT_EQ(ExitStatus(dialer), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(Connections().empty());
}

}  // namespace
}  // namespace platform::ras
