// The installed pppd accepts the command line the driver builds. On a kernel without PPP
// support pppd parses every option (and loads the passwordfd plugin) before it looks for
// /dev/ppp: exit status 4 then says the options passed, where a refused one gives 2.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/ras/DialFailureText.h"
#include "platform/ras/PppdCommand.h"
#include "platform/ras/PppdOutput.h"
#include "platform/ras/tests/HayesModem.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/ras/tests/ReadmeExamples.h"

// posix_spawn below hands pppd this process's environment through this variable.
extern char** environ;

namespace platform::ras {
namespace {

using testing::NotifierLog;

constexpr const char* kPppd = "/usr/sbin/pppd";

class RealPppdTest : public testing::LineFixture {
 protected:
  // Every skip comes before LineFixture::SetUp, so a skipped test never points the phone book path
  // or XDG_RUNTIME_DIR at its folder.
  void SetUp() override {
    if (access(kPppd, X_OK) != 0)
      GTEST_SKIP() << kPppd << " is not installed (package ppp)";
    // The descriptor is opened only as a probe and is closed at once; O_CLOEXEC keeps it out of
    // any child spawned meanwhile.
    if (const int fd = open("/dev/ppp", O_RDWR | O_CLOEXEC); fd >= 0) {
      close(fd);
      GTEST_SKIP() << "/dev/ppp opens: this kernel has PPP support, and pppd would try to "
                      "bring a link up";
    }
    if (geteuid() != 0)
      GTEST_SKIP() << "pppd takes noauth and linkname from root only";
    LineFixture::SetUp();
  }

  // The README's USB modem, on the simulated modem.
  std::string ModemEntry() const {
    // Exactly one README block may name /dev/ttyUSB0. Its Device line is swapped for the simulated
    // modem's path, so the driver builds its command line from the text users copy. With no such
    // block the phone book stays empty and the parse assertion below fails.
    const auto examples = testing::ReadmeIniBlocks("Device=/dev/ttyUSB0");
    EXPECT_EQ(examples.size(), 1u);
    return examples.empty() ? "" : testing::WithValue(examples[0], "Device", modem_.path());
  }

  testing::HayesModem modem_;
};

TEST_F(RealPppdTest, AcceptsTheDriversCommandLineAndStopsForTheMissingKernelSupport) {
  PhoneBook book;
  WritePhoneBook(ModemEntry());
  ASSERT_EQ(LoadPhoneBook(nullptr, book), ERROR_SUCCESS);
  PppdSettings settings;
  std::string problem;
  ASSERT_TRUE(PppdSettings::Parse(book.entries.at(0), settings, problem)) << problem;
  const std::string script = (dir_ / "dial.chat").string();
  const auto args = PppdArguments(settings, {"Dial-up", "555-0101", "alice", true, script});

  std::vector<char*> argv;
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int password[2], out[2];
  ASSERT_EQ(pipe(password), 0);
  ASSERT_EQ(pipe(out), 0);
  // The six bytes fit in the pipe's buffer, so the write cannot block. Closing the write end lets
  // pppd read end of file after the password instead of waiting for more.
  ASSERT_EQ(write(password[1], "secret", 6), 6);
  close(password[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The read end lands on kPasswordDescriptor, where pppd is to read the password; stdout and
  // stderr share one pipe, so their output stays in one stream.
  posix_spawn_file_actions_adddup2(&actions, password[0], kPasswordDescriptor);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, kPppd, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copies. Without closing out[1], the read loop below would never see end
  // of file, even after pppd exits.
  close(password[0]);
  close(out[1]);
  std::string output;
  char buffer[512];
  // Reading to end of file before waitpid keeps pppd from blocking on a full pipe while the test
  // waits for it to exit.
  for (ssize_t got; (got = read(out[0], buffer, sizeof(buffer))) > 0;)
    output.append(buffer, static_cast<std::size_t>(got));
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), pppd_exit::kNoKernelSupport) << output;
  EXPECT_NE(output.find("Couldn't open the /dev/ppp device"), std::string::npos) << output;
}

// Here the whole dial goes through RasDialA instead of pppd run by hand. The failure text is read
// back from the entry the dial used.
TEST_F(RealPppdTest, ADialSaysTheKernelLacksPpp) {
  WritePhoneBook(ModemEntry());
  const RASDIALPARAMSA params = Params("Dial-up", "alice", "secret");
  HRASCONN handle = 0;
  ASSERT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle), ERROR_SUCCESS);
  const auto events = NotifierLog::Instance().WaitForDialEnd();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().error, ERROR_UNKNOWN);
  PhoneBook book;
  ASSERT_EQ(LoadPhoneBook(nullptr, book), ERROR_SUCCESS);
  // A freshly loaded phone book yields the same entry the dial looked up; DialFailureText builds
  // its message from that entry.
  const std::string said = DialFailureText(*book.Find("Dial-up"));
  EXPECT_EQ(said.rfind("this kernel has no PPP support: load the ppp_generic module", 0), 0u)
      << said;
}

}  // namespace
}  // namespace platform::ras
