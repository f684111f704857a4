/*
 * Tests ProfileFile, which parses and writes sectioned key=value text in memory and on disk. The
 * in-memory tests parse kSample or small texts with FromText, query them with Value, Keys and
 * Sections, edit them with Set, DeleteKey and EraseSection, and then compare ToText byte for byte,
 * so every edit must leave the untouched lines exactly as they were. The ProfileFileOnDisk fixture
 * gives each test its own empty directory under the temp path. Set, Save and Load return an error
 * code, which is false on success.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tests/TestNames.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes; if the file cannot be opened, nothing is copied and the
// result is empty.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Binary mode writes CR LF pairs and NUL bytes unchanged, and the temporary stream closes at the
// end of the statement.
void Spit(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ProfileFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name make the path unique for each run and each test, and
    // remove_all clears anything an earlier run with the same id left there.
    dir_ = fs::temp_directory_path() /
           ("profile-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // One test drops write permission on dir_, and without adding it back remove_all could not
    // delete the entries inside.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// Holds a case for each reading rule checked below: a comment line, CR LF endings, blanks around
// names and values, a quoted value, a blank line, keys that differ only in case, a line without
// '=', a second section that differs only in case, and a last line with no ending.
const char kSample[] =
    "; settings of the agent\r\n"
    "[Configuration]\r\n"
    "AsServer = 1\r\n"
    "  Entry=  2  \r\n"
    "UserName=\"  padded  \"\r\n"
    "\r\n"
    "[Other]\r\n"
    "Key=first\r\n"
    "key=second\r\n"
    "no equals sign here\r\n"
    "[configuration]\r\n"
    "Entry=shadowed";

TEST(ProfileFileText, RoundTripsEveryByte) {
  // Each text tests the exact round trip with one awkward shape: empty input, bare LF lines,
  // leading non-ASCII bytes, a lone CR inside a line, an unclosed bracket, and an embedded NUL;
  // the explicit length keeps the bytes after the NUL, which the const char* constructor would
  // drop.
  for (std::string text : {std::string(kSample), std::string(""), std::string("\n\n"),
                           std::string("\xEF\xBB\xBF[a]\nx=1"), std::string("x=1\r[a\nb]\r\n"),
                           std::string("[[Co\r\r"), std::string("[s]\nk=v\0w\n", 11)}) {
    EXPECT_EQ(ProfileFile::FromText(text).ToText(), text);
  }
}

// One lookup in kSample; a value of nullopt means Value must report that there is no entry.
struct ReadCase {
  std::string section, key;
  std::optional<std::string> value;
  // The section and key looked up, as "[section]key".
  std::string Lookup() const { return "[" + section + "]" + key; }
  // Prints the case through QuotedText, so each case shows as one quoted line in the test list.
  friend void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << testing::QuotedText(c.Lookup());
  }
};

class ProfileFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileFileRead, FollowsProfileRules) {
  ProfileFile profile = ProfileFile::FromText(kSample);
  EXPECT_EQ(profile.Value(GetParam().section, GetParam().key), GetParam().value);
}

// NameBy makes each lookup into the case name: for example "[Other]KEY" goes through TestNameOf to
// become LBracket_Other_RBracket_KEY.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileRead,
    ::testing::Values(ReadCase{"Configuration", "AsServer", "1"},
                      ReadCase{"CONFIGURATION", "asserver", "1"},           // names ignore case
                      ReadCase{"Configuration", "Entry", "2"},              // first section wins
                      ReadCase{" Configuration ", " Entry ", "2"},          // names are trimmed
                      ReadCase{"Configuration", "UserName", "  padded  "},  // quotes dropped
                      ReadCase{"Other", "KEY", "first"},                    // first key wins
                      ReadCase{"Other", "no equals sign here", std::nullopt},
                      ReadCase{"Configuration", "Missing", std::nullopt},
                      ReadCase{"Missing", "AsServer", std::nullopt},
                      ReadCase{"", "AsServer", std::nullopt}),
    testing::NameBy([](const ReadCase& c) { return c.Lookup(); }));

// Names are compared ignoring case, so the second [configuration] and the key spelled "key" add
// nothing, each list keeps the spelling of the first occurrence, and the line without '=' is not a
// key.
TEST(ProfileFileText, ListsKeysAndSectionsOnceInFileOrder) {
  ProfileFile profile = ProfileFile::FromText(kSample);
  EXPECT_EQ(profile.Keys("configuration"),
            (std::vector<std::string>{"AsServer", "Entry", "UserName"}));
  EXPECT_EQ(profile.Keys("Other"), (std::vector<std::string>{"Key"}));
  EXPECT_EQ(profile.Sections(), (std::vector<std::string>{"Configuration", "Other"}));
}

TEST(ProfileFileText, SetChangesOnlyTheValueAndKeepsEverythingElse) {
  ProfileFile profile = ProfileFile::FromText(kSample);
  ASSERT_FALSE(profile.Set("CONFIGURATION", "entry", "-1"));
  std::string expected = kSample;
  // Only the line of the first match changes: it is rewritten with the file's spelling of the key
  // and no padding, while the CR LF ending and the shadowed Entry in the later section stay as
  // they were.
  expected.replace(expected.find("  Entry=  2  "), 13, "Entry=-1");
  EXPECT_EQ(profile.ToText(), expected);
}

TEST(ProfileFileText, NewKeyGoesAfterTheSectionsLastLineWithTheFilesLineEnding) {
  ProfileFile profile = ProfileFile::FromText("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  ASSERT_FALSE(profile.Set("a", "StartDay", "5"));
  ASSERT_FALSE(profile.Set("B", "z", "3"));
  // StartDay goes right after x=1, not after the blank line before [B], and both new lines take
  // the file's CR LF ending.
  EXPECT_EQ(profile.ToText(), "[A]\r\nx=1\r\nStartDay=5\r\n\r\n[B]\r\ny=2\r\nz=3\r\n");
}

TEST(ProfileFileText, NewSectionIsAppendedAfterALastLineWithoutEnding) {
  ProfileFile profile = ProfileFile::FromText("[A]\nx=1");
  ASSERT_FALSE(profile.Set("C", "k", "v"));
  ASSERT_FALSE(profile.Set("Empty", "k", ""));
  // A missing final newline is added before the new section so that x=1 and [C] stay on separate
  // lines, and the new section keeps the caller's spelling "C".
  EXPECT_EQ(profile.ToText(), "[A]\nx=1\n[C]\nk=v\n[Empty]\nk=\n");
  EXPECT_EQ(profile.Value("empty", "K"), "");

  // A stray CR at the end is no line ending: the new section still starts a line.
  ProfileFile strayCr = ProfileFile::FromText("[A]\nx=1\r");
  EXPECT_EQ(strayCr.Value("A", "x"), "1");
  ASSERT_FALSE(strayCr.Set("C", "k", "v"));
  // Parsing the saved text again shows that [C] began its own line despite the trailing CR.
  EXPECT_EQ(ProfileFile::FromText(strayCr.ToText()).Value("C", "k"), "v");
}

TEST(ProfileFileText, RefusesNamesAndValuesThatWouldNotReadBack) {
  ProfileFile profile = ProfileFile::FromText("[A]\nx=1\n");
  const std::string before = profile.ToText();
  struct Bad {
    std::string section, key, value;
  };
  // Each entry would change what is parsed if it were written: a line break in a value, a ']' or a
  // newline in a section name, '=' in a key, an empty or blank key, and a key starting with '[' or
  // ';', which would read back as a section or a comment.
  for (const Bad& bad :
       {Bad{"A", "x", "1\n[Evil]\ny=2"}, Bad{"A", "x", "1\r2"}, Bad{"A]", "x", "1"},
        Bad{"A\n", "x", "1"}, Bad{"A", "x=y", "1"}, Bad{"A", "", "1"}, Bad{"A", "  ", "1"},
        Bad{"A", "[x", "1"}, Bad{"A", ";x", "1"}}) {
    EXPECT_EQ(profile.Set(bad.section, bad.key, bad.value),
              std::make_error_code(std::errc::invalid_argument))
        << bad.section << "/" << bad.key << "/" << bad.value;
  }
  // A refused Set must leave the text untouched.
  EXPECT_EQ(profile.ToText(), before);
}

TEST(ProfileFileText, DeleteAndEraseRemoveOnlyTheirLines) {
  ProfileFile profile = ProfileFile::FromText(kSample);
  EXPECT_TRUE(profile.DeleteKey("other", "KEY"));  // both spellings go
  EXPECT_FALSE(profile.DeleteKey("Other", "Key"));
  EXPECT_EQ(profile.Keys("Other"), std::vector<std::string>{});
  EXPECT_TRUE(profile.EraseSection("CONFIGURATION"));  // both copies go
  EXPECT_FALSE(profile.EraseSection("Configuration"));
  // The [Other] header and its line without '=' stay, because only key lines were deleted; the
  // blank line belonged to the first [Configuration] and went with it.
  EXPECT_EQ(profile.ToText(), "; settings of the agent\r\n[Other]\r\nno equals sign here\r\n");
}

TEST_F(ProfileFileOnDisk, MissingFileLoadsEmptyAndIsCreatedOnSave) {
  fs::path path = dir_ / "agent.ini";
  ProfileFile profile;
  // Loading a missing file succeeds and leaves the profile empty; Save then creates the file with
  // LF endings.
  ASSERT_FALSE(ProfileFile::Load(path, profile));
  EXPECT_TRUE(profile.Sections().empty());
  ASSERT_FALSE(profile.Set("Configuration", "AsServer", "1"));
  ASSERT_FALSE(profile.Save(path));
  EXPECT_EQ(Slurp(path), "[Configuration]\nAsServer=1\n");
  EXPECT_EQ(fs::directory_iterator(dir_)->path(), path) << "no temporary file is left behind";
}

TEST_F(ProfileFileOnDisk, OwnerOnlyCreatesPrivateFileAndExistingModeIsKept) {
  ::umask(022);
  fs::path secret = dir_ / "secret.ini";
  // With umask 022, OwnerOnly must still give mode 0600, while the default access gives 0644,
  // which is 0666 masked by the umask.
  ASSERT_FALSE(ProfileFile::FromText("[a]\n").Save(secret, ProfileAccess::OwnerOnly));
  EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::path shared = dir_ / "shared.ini";
  ASSERT_FALSE(ProfileFile::FromText("[a]\n").Save(shared));
  EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  // Saving over an existing file keeps its permissions, whatever the access asked for.
  fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
  // The existing file's mode, including the group write bit that the umask would have cleared, is
  // kept even when OwnerOnly is asked for.
  ASSERT_FALSE(ProfileFile::FromText("[b]\n").Save(shared, ProfileAccess::OwnerOnly));
  EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write);
}

TEST_F(ProfileFileOnDisk, SaveThroughSymlinkReplacesTheTarget) {
  fs::path real = dir_ / "real.ini";
  fs::path link = dir_ / "link.ini";
  Spit(real, "[a]\nx=1\n");
  fs::create_symlink(real, link);
  // Save writes through the link: the link stays a symlink and its target receives the new text.
  ASSERT_FALSE(ProfileFile::FromText("[a]\nx=2\n").Save(link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(real), "[a]\nx=2\n");
}

TEST_F(ProfileFileOnDisk, AFileLargerThanAnySettingsFileIsRefusedNotHeld) {
  const fs::path huge = dir_ / "huge.ini";
  Spit(huge, "[a]\nx=1\n");
  // A file one byte over the limit must be refused, and so must /dev/zero, whose reported size is
  // zero, so the limit must apply to the bytes actually read.
  fs::resize_file(huge, kMaxProfileBytes + 1);
  for (const std::string& path : {huge.string(), std::string("/dev/zero")}) {
    ProfileFile profile = ProfileFile::FromText("[kept]\n");
    EXPECT_EQ(ProfileFile::Load(path, profile), std::make_error_code(std::errc::file_too_large))
        << path;
    // A failed Load also empties the profile, dropping the [kept] section it held before.
    EXPECT_TRUE(profile.Sections().empty()) << path;
  }
  // A file of exactly kMaxProfileBytes loads; resize pads the file with zero bytes after x=1, and
  // x still reads back.
  fs::resize_file(huge, kMaxProfileBytes);
  ProfileFile profile;
  EXPECT_FALSE(ProfileFile::Load(huge.string(), profile)) << "the limit itself is allowed";
  EXPECT_EQ(profile.Value("a", "x"), "1");
}

TEST_F(ProfileFileOnDisk, FailuresAreReportedAndLeaveTheOldFile) {
  ProfileFile profile;
  // Loading or saving at a directory, and saving into a directory that does not exist, must all
  // report errors.
  EXPECT_TRUE(ProfileFile::Load(dir_, profile)) << "a directory is not a profile";
  EXPECT_TRUE(ProfileFile::FromText("[a]\n").Save(dir_));
  EXPECT_TRUE(ProfileFile::FromText("[a]\n").Save(dir_ / "missing" / "x.ini"));

  if (::geteuid() == 0)
    GTEST_SKIP() << "root ignores file permissions";
  fs::path path = dir_ / "agent.ini";
  Spit(path, "[a]\nx=1\n");
  // With the directory read-only, Save must fail even though the file itself is writable, and the
  // old contents must survive; write permission is restored before the file is read back.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_TRUE(ProfileFile::FromText("[a]\nx=2\n").Save(path));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(Slurp(path), "[a]\nx=1\n");

  // With every permission removed from the file, Load must report permission_denied; root is
  // skipped above because it would read the file anyway.
  fs::permissions(path, fs::perms::none);
  EXPECT_EQ(ProfileFile::Load(path, profile), std::make_error_code(std::errc::permission_denied));
}

}  // namespace
}  // namespace platform
