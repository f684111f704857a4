#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/tests/FileText.h"

namespace cli {
namespace {

// A listening nimbrelctl and a sending one, as two scripts on one machine would use
// them. The mailbox is private to this test run so parallel tests do not hear it.
TEST(BusCommandLine, ListenPrintsWhatSendPosts) {
  const std::string mailbox = "CLITEST" + std::to_string(::getpid());
  const std::filesystem::path output =
      std::filesystem::temp_directory_path() / ("nimbrelctl-listen-" + mailbox);
  const std::string program = NIMBRELCTL_PATH;
  std::atomic<bool> listening_done = false;
  std::thread listener([&] {
    std::system(("NIMBREL_BUS=loopback " + program + " listen --count 1 --timeout 60 --mailbox " +
                 mailbox + " > " + output.string())
                    .c_str());
    listening_done = true;
  });
  // The listener may not have bound its mailbox yet: send until it has heard one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!listening_done && std::chrono::steady_clock::now() < deadline) {
    std::system(("NIMBREL_BUS=loopback " + program + " send 4138 'line is busy' --mailbox " +
                 mailbox + " > /dev/null 2>&1")
                    .c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  listener.join();
  const std::string line = platform::testing::ReadFileText(output);
  std::filesystem::remove(output);
  EXPECT_EQ(line.rfind("4138\t", 0), 0u) << line;
  EXPECT_NE(line.find("\tline is busy\n"), std::string::npos) << line;
}

}  // namespace
}  // namespace cli
