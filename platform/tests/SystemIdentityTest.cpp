/*
 * Checks the host, user, process and module queries against what the POSIX calls report, and how
 * addresses map to loaded modules.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Module.h"
#include "platform/SystemIdentity.h"

namespace platform {
namespace {

TEST(SystemIdentity, ComputerNameIsTheHostsFirstLabel) {
  char host[256] = {};
  // One byte is held back so the buffer stays NUL-terminated even if the name fills it.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string name = ComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('.'), std::string::npos);
  // rfind at position 0 checks that the host name starts with ComputerName.
  EXPECT_EQ(std::string(host).rfind(name, 0), 0u);
}

TEST(SystemIdentity, UserAndProcessAreOurs) {
  EXPECT_FALSE(UserName().empty());
  EXPECT_EQ(ProcessId(), static_cast<int>(getpid()));
}

TEST(Modules, TheExecutableIsTheMainModule) {
  EXPECT_EQ(ThisModule(), MainModule());
  const std::string path = ExecutableFileName();
  EXPECT_TRUE(std::filesystem::path(path).is_absolute());
  // The expected name is that of the test binary itself.
  EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
  EXPECT_EQ(ModuleFileName(MainModule()), path);
}

TEST(Modules, ALibraryFunctionBelongsToTheLibrarysModule) {
  // ModuleOfAddress itself lives in the platform shared library.
  HINSTANCE library = ModuleOfAddress(reinterpret_cast<const void*>(&ModuleOfAddress));
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library, MainModule());
  EXPECT_EQ(std::filesystem::path(ModuleFileName(library)).filename(), "libnimbrel_platform.so");
}

TEST(Modules, UnknownAddressesHaveNoModule) {
  int on_the_stack = 0;
  // A stack address belongs to no loaded module, so it has no module, and neither does null; the
  // null module's file name is empty.
  EXPECT_EQ(ModuleOfAddress(&on_the_stack), nullptr);
  EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);
  EXPECT_EQ(ModuleFileName(nullptr), "");
}

}  // namespace
}  // namespace platform
