// nimbrelctl line with drivers other than the simulated modem: what list shows and what
// a failed dial prints, run as a separate process the way a script runs it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"

namespace cli {
namespace {

using platform::testing::ReadFileText;

// The run's exit status, or -1 when it did not exit normally, plus the text it wrote to standard
// output and standard error.
struct LineRun {
  int status;
  std::string out;
  std::string err;
};

class LineCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The run directory becomes XDG_RUNTIME_DIR for every run, so connection state stays inside
    // the test's directory.
    std::filesystem::create_directory(dir_ / "run");
    phoneBook_ = (dir_ / "lines.pbk").string();
    // up.sh creates the file that Check tests and down.sh removes it, so the command driver's
    // connected state is just that file existing.
    const std::string up = Script("up.sh", "touch \"$D/up\"");
    const std::string down = Script("down.sh", "rm -f \"$D/up\"");
    const std::string check = "test -e " + (dir_ / "up").string();
    const std::string refused =
        Script("refused.sh", "echo dialing\necho 'pppd: peer refused to authenticate' >&2\nexit 1");
    // The entries are: a simulated modem; a busy outcome with no driver named; a working command
    // driver; a failing one; Half, which lacks Down and Check; and Odd, whose driver name holds a
    // tab.
    std::ofstream(phoneBook_) << "[Office]\nDriver=simulated-modem\nDelay=1\n"
                              << "[Busy Line]\nDelay=1\nOutcome=busy\n"
                              << "[Uplink]\nDriver=command\nUp=" << up << "\nDown=" << down
                              << "\nCheck=" << check << "\n"
                              << "[Refused]\nDriver=command\nUp=" << refused
                              << "\nDown=true\nCheck=false\n"
                              << "[Half]\nDriver=command\nUp=" << up << "\n"
                              << "[Odd]\nDriver=Tin\tCan\n";
  }

  // Hangs up the entries the tests dial, so no connection outlives a test. The exit 1 for an entry
  // that is already idle is ignored.
  void TearDown() override {
    for (const char* entry : {"Office", "Uplink"})
      Line({"hangup", entry});
  }

  // Writes an executable shell script that first sets D to the test directory, so its body can
  // name files under it. owner_all lets the owner run it.
  std::string Script(const std::string& name, const std::string& body) {
    const auto path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\nD='" << dir_.string() << "'\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }

  // Wraps arg in single quotes for the shell and turns each inner quote into '\'', which closes,
  // escapes and reopens the quoting. For example, it's becomes 'it'\''s'.
  static std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  // Runs the program through std::system with the phone book option after the caller's arguments
  // and standard input from /dev/null. Both outputs are redirected to files, which are read back
  // after the run.
  LineRun Line(std::vector<std::string> args) {
    std::string command = "XDG_RUNTIME_DIR=" + Quote((dir_ / "run").string()) + " " +
                          Quote(NIMBRELCTL_PATH) + " line";
    args.insert(args.end(), {"--phonebook", phoneBook_});
    for (const auto& arg : args)
      command += " " + Quote(arg);
    command +=
        " </dev/null >" + Quote((dir_ / "out").string()) + " 2>" + Quote((dir_ / "err").string());
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFileText(dir_ / "out"),
            ReadFileText(dir_ / "err")};
  }

  platform::ras::testing::TemporaryDirectory temporary_;
  // temporary_ is declared first, so the directory this reference names already exists when the
  // reference is bound.
  const std::filesystem::path& dir_ = temporary_.path();
  std::string phoneBook_;
};

TEST_F(LineCommandTest, ListShowsWhetherEachEntryIsConnectedAndThenItsDriver) {
  LineRun run = Line({"list"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The second field is empty or "connected", as it always was; the driver comes third,
  // the simulated modem's when the entry names none, and a control character in a
  // hand-edited value cannot add a field.
  EXPECT_EQ(run.out,
            "Office\t\tsimulated-modem\nBusy Line\t\tsimulated-modem\nUplink\t\tcommand\n"
            "Refused\t\tcommand\nHalf\t\tcommand\nOdd\t\tTin?Can\n");

  // Dialing Uplink runs up.sh. The file Check looks for then exists, so list reports the entry
  // connected alongside the simulated Office.
  ASSERT_EQ(Line({"dial", "Uplink"}).status, 0);
  ASSERT_EQ(Line({"dial", "Office"}).status, 0);
  run = Line({"list"});
  EXPECT_EQ(run.out,
            "Office\tconnected\tsimulated-modem\nBusy Line\t\tsimulated-modem\n"
            "Uplink\tconnected\tcommand\nRefused\t\tcommand\nHalf\t\tcommand\nOdd\t\tTin?Can\n");
}

TEST_F(LineCommandTest, DialAndHangUpWorkWithTheCommandDriver) {
  // The command driver reports only these four states before Connected. The up file proves the Up
  // script ran.
  LineRun run = Line({"dial", "Uplink"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Port is about to be opened\nA device is about to be connected\n"
            "A device has connected successfully\nConnected\n");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "up"));

  run = Line({"hangup", "Uplink"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "up"));
  // The second hangup exits 1 because Check no longer finds the file that down.sh removed.
  EXPECT_EQ(Line({"hangup", "Uplink"}).status, 1);
}

// One case: the entry to dial and the exact line expected on standard error.
struct FailedDial {
  std::string entry;
  std::string error;
};

TEST_F(LineCommandTest, AFailedDialPrintsTheCodeWithTheDriversWordsOrTheCodesText) {
  // Busy Line fails through its simulated outcome. Refused shows the script's own standard-error
  // words after code 651. Half is rejected as invalid phone book data because Down is missing. Odd
  // names no known driver. Nowhere is not in the book at all.
  for (const auto& [entry, error] : std::vector<FailedDial>{
           {"Busy Line", "error 676: The line is busy."},
           {"Refused", "error 651: pppd: peer refused to authenticate"},
           {"Half",
            "error 625: Invalid information found in the phone book: Half: Down is missing (the "
            "command that takes it down)."},
           {"Odd", "error 609: The device type does not exist."},
           {"Nowhere", "error 623: Cannot find the phone book entry."},
       }) {
    // Every failing dial must exit 1 and write exactly the one error line.
    const LineRun run = Line({"dial", entry});
    EXPECT_EQ(run.status, 1) << entry;
    EXPECT_EQ(run.err, error + "\n");
  }
}

}  // namespace
}  // namespace cli
