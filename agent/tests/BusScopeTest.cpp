// The bus scope a program runs in comes from the settings file it reads, wherever that
// file is, and the environment still wins.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "agent/NotifierBus.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

namespace agent {
namespace {

struct ScopeCase {
  const char* name;
  const char* environment;  // null: unset
  const char* file;
  const char* scope;
  friend void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.name; }
};

class BusScopeTest : public ::testing::TestWithParam<ScopeCase> {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("NIMBREL_BUS"))
      saved_ = value;
  }
  void TearDown() override {
    if (saved_)
      ::setenv("NIMBREL_BUS", saved_->c_str(), 1);
    else
      ::unsetenv("NIMBREL_BUS");
  }

  std::optional<std::string> saved_;
  platform::ras::testing::TemporaryDirectory dir_;
};

TEST_P(BusScopeTest, TheSettingsFileInUseSetsTheScopeUnlessTheEnvironmentDoes) {
  const ScopeCase& c = GetParam();
  // Not beside the executable: where an installed copy and the service keep it.
  const std::string file = (dir_.path() / "etc-nimbrel.ini").string();
  std::ofstream(file) << c.file;
  if (c.environment)
    ::setenv("NIMBREL_BUS", c.environment, 1);
  else
    ::unsetenv("NIMBREL_BUS");
  UseBusScopeOf(file);
  ASSERT_NE(std::getenv("NIMBREL_BUS"), nullptr);
  EXPECT_STREQ(std::getenv("NIMBREL_BUS"), c.scope);
}

INSTANTIATE_TEST_SUITE_P(
    Agent, BusScopeTest,
    ::testing::Values(
        ScopeCase{"FileSaysLan", nullptr, "[Bus]\nScope=lan\n", "lan"},
        ScopeCase{"FileSaysLoopback", nullptr, "[Bus]\nScope=Loopback\n", "loopback"},
        ScopeCase{"FileSaysNothing", nullptr, "[Configuration]\nAsServer=1\n", "loopback"},
        ScopeCase{"FileSaysNonsense", nullptr, "[Bus]\nScope=everywhere\n", "loopback"},
        ScopeCase{"EnvironmentWinsOverTheFile", "loopback", "[Bus]\nScope=lan\n", "loopback"},
        ScopeCase{"EnvironmentLanWins", "lan", "[Bus]\nScope=loopback\n", "lan"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace agent
