/*
 * Tests TIniFile against a profile file in a fresh temporary directory. The directory is named by
 * process id and test name, so tests and parallel runs do not share it. Each write is expected to
 * reach the file at once while other lines keep their order, and section and key names match
 * without regard to case. Integer reads accept decimal and hex text and fall back to the default
 * otherwise. A failed write raises EIniFileException and leaves the file as it was.
 */
#include "base/IniFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Exceptions.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ini-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears a directory left by an earlier run with the same process id and test name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "nimbrel.ini").string();
  }
  void TearDown() override {
    // Write permission is added back first, since one test removes it from the directory and
    // remove_all cannot delete entries from a directory it cannot write.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  // Binary mode keeps line endings byte for byte, so Read() can compare the exact file text.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(IniFileTest, FirstStartWithoutFileGivesDefaultsAndCreatesNothing) {
  TIniFile ini(path_);
  EXPECT_FALSE(ini.ReadBool("Configuration", "AsServer", false));
  EXPECT_EQ(ini.ReadInteger("Configuration", "Entry", -1), -1);
  EXPECT_EQ(ini.ReadString("Configuration", "UserName", ""), "");
  EXPECT_FALSE(ini.SectionExists("Configuration"));
  // Deleting from a missing file is expected neither to throw nor to create the file.
  ini.DeleteKey("Configuration", "Entry");
  ini.EraseSection("Configuration");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, WritesReachTheFileAtOnceAndKeepOtherKeys) {
  Write("[Configuration]\nAsServer=0\nUserName=alice\nPassword=abc\n");
  TIniFile ini(path_, platform::ProfileAccess::OwnerOnly);
  ini.WriteBool("Configuration", "AsServer", true);
  ini.WriteInteger("Configuration", "Entry", -1);
  ini.WriteInteger("Configuration", "StartDay", 21);
  // A changed key is rewritten in place, and new keys are appended at the end of their section in
  // write order.
  EXPECT_EQ(Read(),
            "[Configuration]\nAsServer=1\nUserName=alice\nPassword=abc\nEntry=-1\nStartDay=21\n");
  TIniFile other(path_);
  // A second TIniFile on the same path sees the writes, and matches lower-case section and key
  // names.
  EXPECT_TRUE(other.ReadBool("configuration", "asserver", false));
  EXPECT_EQ(other.ReadInteger("Configuration", "StartDay", 1), 21);
}

struct IntegerCase {
  std::string text;
  int expected;
  friend void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class IniFileInteger : public IniFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IniFileInteger, ReadsTheClassLibrarysIntegerText) {
  Write("[s]\nk=" + GetParam().text + "\n");
  EXPECT_EQ(TIniFile(path_).ReadInteger("s", "k", 77), GetParam().expected) << GetParam().text;
}

// Spaces around the number and a '+' are accepted. "0x" and "$" mark hex, a sign also applies to
// hex, and 0xFFFFFFFF wraps to -1 as 32 bits. Decimal text beyond int range, empty text, trailing
// junk, a bare prefix or sign, and decimals all give the default 77.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileInteger,
    ::testing::Values(IntegerCase{"12", 12}, IntegerCase{" -1 ", -1}, IntegerCase{"+5", 5},
                      IntegerCase{"0x1F", 31}, IntegerCase{"$ff", 255}, IntegerCase{"-0x10", -16},
                      IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"2147483648", 77},
                      IntegerCase{"", 77}, IntegerCase{"12a", 77}, IntegerCase{"0x", 77},
                      IntegerCase{"1.5", 77}, IntegerCase{"-", 77}),
    platform::testing::NameBy([](const IntegerCase& c) { return c.text; }));

TEST_F(IniFileTest, BooleansAreAnyIntegerOtherThanZero) {
  Write("[s]\nt=2\nf=0\nbad=yes\n");
  TIniFile ini(path_);
  EXPECT_TRUE(ini.ReadBool("s", "t", false));
  EXPECT_FALSE(ini.ReadBool("s", "f", true));
  // "yes" is not an integer, so ReadBool returns whichever default it is given.
  EXPECT_TRUE(ini.ReadBool("s", "bad", true));
  EXPECT_FALSE(ini.ReadBool("s", "bad", false));
}

TEST_F(IniFileTest, SectionQueries) {
  // The file has a value with surrounding spaces, a section whose only line is a comment, and a
  // key with an empty value.
  Write("[A]\nx=1\nY= two \n[Empty]\n; comment\n[B]\nz=\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "Empty", "B"}));
  EXPECT_EQ(ini.ReadSection("a"), (std::vector<std::string>{"x", "Y"}));
  // ReadSection lists key names in file order, and ReadSectionValues trims the value ("Y=two"). A
  // section with no keys counts as absent, while a key with an empty value counts as present.
  EXPECT_EQ(ini.ReadSectionValues("A"), (std::vector<std::string>{"x=1", "Y=two"}));
  EXPECT_TRUE(ini.SectionExists("b"));
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.ValueExists("B", "Z"));
  EXPECT_FALSE(ini.ValueExists("B", "x"));

  // The deleted key and the erased section lose their lines, including the comment. The untouched
  // "Y= two " keeps its spaces as written.
  ini.DeleteKey("a", "X");
  ini.EraseSection("EMPTY");
  EXPECT_EQ(Read(), "[A]\nY= two \n[B]\nz=\n");
}

TEST_F(IniFileTest, FailedWriteRaisesWithTheFileNameAndKeepsTheFile) {
  Write("[Configuration]\nUserName=alice\n");
  TIniFile ini(path_);
  try {
    // A value containing a line break is refused with EINVAL's text, and the message names the
    // path. If written, it would add lines of its own.
    ini.WriteString("Configuration", "UserName", "bob\n[Configuration]\nAsServer=1");
    FAIL() << "a value with a line break was written";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + path_ + ": Invalid argument");
  }
  // A missing parent folder makes the write fail; it is not created.
  EXPECT_THROW(TIniFile((dir_ / "no" / "such.ini").string()).WriteString("a", "b", "c"),
               EIniFileException);

  if (::geteuid() == 0)
    GTEST_SKIP() << "root ignores file permissions";
  // With the directory made read-only, both a write and an erase are expected to fail.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(ini.WriteString("Configuration", "UserName", "bob"), EIniFileException);
  EXPECT_THROW(ini.EraseSection("Configuration"), EIniFileException);
  fs::permissions(dir_, fs::perms::owner_all);
  // An existing file that cannot be read is not overwritten by a profile we could not
  // see.
  fs::permissions(path_, fs::perms::owner_write);
  EXPECT_THROW(ini.WriteString("Configuration", "Entry", "1"), EIniFileException);
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  // After every failure above, the file still holds its original text.
  EXPECT_EQ(Read(), "[Configuration]\nUserName=alice\n");
}

}  // namespace
}  // namespace base
