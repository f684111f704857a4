// What the headless program tells its administrator at start: a damaged language file
// beside it is named on standard error with its first damaged line, and still used. The
// copy runs in a network namespace the test makes and removes itself, so its mailbox
// cannot meet another copy's on this machine. Needs root; skips otherwise.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/tests/SpawnedProcess.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/FileText.h"
#include "platform/tests/NetworkNamespaces.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::testing::ReadFileText;
using testing::SpawnWithOutput;
using testing::WaitForExit;

TEST(HeadlessStart, ADamagedLanguageFileIsNamedWithItsLineAndTheCopyRunsOn) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "the test needs root to give the copy a network namespace";
  platform::testing::NetworkNamespaces namespaces("nhead");
  namespaces.RemoveLeftovers();
  if (!namespaces.Add("host"))
    GTEST_SKIP() << "could not make a network namespace";
  platform::ras::testing::TemporaryDirectory dir;
  const fs::path folder = dir.path() / "copy";
  const fs::path runtime = dir.path() / "run";
  fs::create_directories(folder);
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  fs::copy_file(NIMBREL_PATH, folder / "nimbrel");
  std::ofstream(folder / "nimbrel.ini") << "[Configuration]\nAsServer=0\nEntry=-1\n";
  // Cut off in its last line: the field of the last item never closes.
  std::ofstream(folder / "nimbrel.Lang", std::ios::binary)
      << ".Define\r\n1033=English\r\n\r\n.R1033(Off)(Off\r\n";
  const fs::path output = folder / "nimbrel.out";
  const pid_t pid = SpawnWithOutput(
      {"ip", "netns", "exec", namespaces.Name("host"), (folder / "nimbrel").string(), "--headless"},
      {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "NIMBREL_BUS=loopback", "HOME=" + dir.path().string(),
       "XDG_RUNTIME_DIR=" + runtime.string()},
      output);
  ASSERT_GT(pid, 0);
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (ReadFileText(output).find("ready as client") == std::string::npos &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(20ms);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  namespaces.RemoveAll();

  const std::string said = ReadFileText(output);
  EXPECT_NE(said.find("ready as client"), std::string::npos) << said;
  EXPECT_NE(said.find("nimbrel: " + (folder / "nimbrel.Lang").string() + ": line 4: "),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace app
