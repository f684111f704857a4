/*
 * Checks how the platform layer builds, writes, recognises and removes the session autostart
 * entry. Quoting of single Exec arguments is compared against expected strings, then whole entries
 * from FormatAutostartEntry, which refuses programs or arguments it cannot write. File tests run
 * in a temporary tree and drive WriteAutostartEntry, InspectAutostartFile and RemoveAutostartEntry
 * on one path, telling our entry by its marker key from anything else there, which must stay
 * untouched. The folder comes from environment variables, and a final check hands a written entry
 * to the external desktop file validator when it is installed.
 */
#include "platform/XdgAutostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/tests/DesktopFileValidator.h"
#include "platform/tests/FileText.h"
#include "platform/tests/ScopedVariable.h"
#include "platform/tests/TemporaryDirectory.h"
#include "platform/tests/TestNames.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;
using testing::ScopedVariable;

// One quoting case: a name for the generated test, the raw argument and its expected Exec form;
// gtest prints a case through PrintTo, here as the argument alone.
struct QuoteCase {
  friend void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << testing::QuotedText(c.argument);
  }
  const char* name;
  std::string argument;
  std::string quoted;
};

class QuoteExecArgumentTest : public ::testing::TestWithParam<QuoteCase> {};

// The whole returned string is compared, so extra quotes fail as surely as a missing escape.
TEST_P(QuoteExecArgumentTest, QuotesOnlyWhatTheRulesReserve) {
  EXPECT_EQ(QuoteExecArgument(GetParam().argument), GetParam().quoted);
}

// Rules the cases show: an argument with no reserved character stays bare, non-ASCII bytes
// included; a space, a shell or glob character, or an empty argument puts it in double quotes;
// inside quotes a double quote, backquote, dollar sign and backslash each get a backslash, while
// an apostrophe does not; a percent sign is doubled quoted or not.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteExecArgumentTest,
    ::testing::Values(QuoteCase{"PlainPath", "/usr/bin/nimbrel", "/usr/bin/nimbrel"},
                      QuoteCase{"Option", "--hidden", "--hidden"},
                      QuoteCase{"Space", "/opt/my apps/nimbrel", "\"/opt/my apps/nimbrel\""},
                      QuoteCase{"Empty", "", "\"\""},
                      QuoteCase{"EscapedInsideQuotes", "a\"b`c$d\\e", "\"a\\\"b\\`c\\$d\\\\e\""},
                      QuoteCase{"ApostropheQuotedNotEscaped", "it's", "\"it's\""},
                      QuoteCase{"ShellCharacters", "a;b|c&d", "\"a;b|c&d\""},
                      QuoteCase{"TildeAndGlob", "~/x*", "\"~/x*\""},
                      // A field code would be expanded by the launcher, quoted or not.
                      QuoteCase{"PercentDoubled", "/opt/100%/nimbrel", "/opt/100%%/nimbrel"},
                      QuoteCase{"PercentDoubledInQuotes", "/opt/100 %f", "\"/opt/100 %%f\""},
                      QuoteCase{"NonAscii", "/opt/拨号/nimbrel", "/opt/拨号/nimbrel"}),
    testing::CaseName());

// Only the program, which has a space, is quoted; the three arguments hold no reserved character
// and appear bare, joined by single spaces. The last line is the marker that InspectAutostartFile
// looks for. FormatAutostartEntry returns an error code, so ASSERT_FALSE means success.
TEST(FormatAutostartEntry, WritesADesktopEntryWithTheQuotedCommandAndOurMarker) {
  TAutostartEntry entry;
  entry.Executable = "/opt/my apps/nimbrel";
  entry.Arguments = {"--settings", "/home/ann/nimbrel.ini", "--hidden"};
  entry.Name = "Nimbrel";
  entry.Comment = "Shares a line";
  entry.Icon = "nimbrel";
  std::string text;
  ASSERT_FALSE(FormatAutostartEntry(entry, text));
  EXPECT_EQ(text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Nimbrel\n"
            "Comment=Shares a line\n"
            "Exec=\"/opt/my apps/nimbrel\" --settings /home/ann/nimbrel.ini --hidden\n"
            "Icon=nimbrel\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n"
            "X-Nimbrel-Autostart=true\n");
}

// The quoting puts in a backslash before a backslash, and the value's own escapes double
// both again: a reader undoes the value escapes first, then the quoting.
TEST(FormatAutostartEntry, ABackslashInAQuotedArgumentIsWrittenFourTimes) {
  TAutostartEntry entry;
  entry.Executable = "/opt/a b\\c/nimbrel";
  entry.Name = "Nimbrel";
  std::string text;
  ASSERT_FALSE(FormatAutostartEntry(entry, text));
  // The newlines on each side pin the match to the whole Exec line; the space is what makes the
  // program quoted at all.
  EXPECT_NE(text.find("\nExec=\"/opt/a b\\\\\\\\c/nimbrel\"\n"), std::string::npos) << text;
}

// One refused entry: a program path and one argument, at least one of which must make
// FormatAutostartEntry return invalid_argument.
struct RefusedEntryCase {
  friend void PrintTo(const RefusedEntryCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string executable;
  std::string argument;
};

class RefusedEntryTest : public ::testing::TestWithParam<RefusedEntryCase> {};

TEST_P(RefusedEntryTest, IsNotWrittenAtAll) {
  TAutostartEntry entry;
  entry.Executable = GetParam().executable;
  entry.Arguments = {GetParam().argument};
  entry.Name = "Nimbrel";
  std::string text = "untouched";
  EXPECT_EQ(FormatAutostartEntry(entry, text), std::make_error_code(std::errc::invalid_argument));
}

// Refused are a relative or empty program, any control byte including DEL, and byte sequences that
// are not well-formed UTF-8, as each case name says; the last case shows that arguments are
// checked as well as the program.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedEntryTest,
    ::testing::Values(RefusedEntryCase{"RelativeProgram", "bin/nimbrel", "--hidden"},
                      RefusedEntryCase{"EmptyProgram", "", "--hidden"},
                      RefusedEntryCase{"ControlCharacter", "/opt/a\x01/nimbrel", "--hidden"},
                      RefusedEntryCase{"Delete", "/opt/a\x7f/nimbrel", "--hidden"},
                      RefusedEntryCase{"NotUtf8", "/opt/\xb2\xa6/nimbrel", "--hidden"},
                      RefusedEntryCase{"OverlongUtf8", "/opt/\xc0\xaf/nimbrel", "--hidden"},
                      RefusedEntryCase{"CutUtf8", "/opt/\xe6\x8b", "--hidden"},
                      RefusedEntryCase{"Surrogate", "/opt/\xed\xa0\x80/nimbrel", "--hidden"},
                      RefusedEntryCase{"BadArgument", "/usr/bin/nimbrel", "--settings=\x1b"}),
    testing::CaseName());

// Gives each test its own temporary tree with path_ at config/autostart/<entry file name> beneath
// it; the folders are not made up front, so writes must also create a missing parent.
class AutostartFileTest : public ::testing::Test {
 protected:
  // Builds our entry for `program` with --hidden. EXPECT rather than ASSERT because gtest's fatal
  // assertions only compile in void functions; a failed format is still recorded against the test.
  std::string Ours(const std::string& program = "/usr/bin/nimbrel") const {
    TAutostartEntry entry;
    entry.Executable = program;
    entry.Arguments = {"--hidden"};
    entry.Name = "Nimbrel";
    entry.Icon = "nimbrel";
    std::string text;
    EXPECT_FALSE(FormatAutostartEntry(entry, text));
    return text;
  }

  // Writes `text` byte for byte at path_, creating the folders first, so tests can lay out files
  // that FormatAutostartEntry would never produce.
  void Put(const std::string& text) const {
    fs::create_directories(path_.parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }

  // With a space in its name, as a home folder may have.
  testing::TemporaryDirectory root_{"nimbrel autostart"};
  // Declared after root_, whose path it uses: members are initialised in declaration order.
  fs::path path_ = root_.path() / "config" / "autostart" / kDesktopEntryFileName;
};

// Read-back, permissions, classification and removal are checked in turn on the one file the first
// write created, folders included.
TEST_F(AutostartFileTest, WrittenIntoANewFolderReadableByTheSessionAndRemovedAgain) {
  ASSERT_FALSE(WriteAutostartEntry(path_, Ours()));
  EXPECT_EQ(ReadFileText(path_), Ours());
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // Group and other write bits are masked off on both sides, so the check holds under any umask:
  // 0664 passes (0664 & ~0022 = 0644), while 0600 or 0755 fails.
  EXPECT_EQ(info.st_mode & 0777 & ~0022, 0644 & ~0022);
  TAutostartFile file;
  ASSERT_FALSE(InspectAutostartFile(path_, file));
  EXPECT_EQ(file.Kind, AutostartFileKind::Ours);

  ASSERT_FALSE(RemoveAutostartEntry(path_));
  EXPECT_FALSE(fs::exists(path_));
  // Nothing left to remove is no error.
  EXPECT_FALSE(RemoveAutostartEntry(path_));
}

// A program that moved (a new version unpacked elsewhere) must be started from its new
// place; an entry that says so already is left as it is.
TEST_F(AutostartFileTest, OurStaleEntryIsReplacedAndACurrentOneLeftAlone) {
  // Both writes carry our marker, so the second replaces the first even though its Exec differs.
  ASSERT_FALSE(WriteAutostartEntry(path_, Ours("/opt/old/nimbrel")));
  ASSERT_FALSE(WriteAutostartEntry(path_, Ours("/opt/new place/nimbrel")));
  EXPECT_EQ(ReadFileText(path_), Ours("/opt/new place/nimbrel"));

  // An unchanged inode after writing identical text shows the file was not swapped for a new one,
  // as a write through a temporary file and rename would do.
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ASSERT_FALSE(WriteAutostartEntry(path_, Ours("/opt/new place/nimbrel")));
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

// Spaces before the key, around the equals sign and after the value are tolerated, and the key
// counts because it sits in the [Desktop Entry] group even when another group comes first.
TEST_F(AutostartFileTest, TheMarkerMayBeSpacedAndFollowOtherGroups) {
  Put("[Desktop Action x]\nExec=y\n[Desktop Entry]\nName=N\n  X-Nimbrel-Autostart = true \n");
  TAutostartFile file;
  ASSERT_FALSE(InspectAutostartFile(path_, file));
  EXPECT_EQ(file.Kind, AutostartFileKind::Ours);
}

// One foreign case: a name for the test and a function that creates whatever stands at the entry
// path.
struct ForeignCase {
  friend void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  // Lays out what the user has at the entry's path.
  void (*make)(const fs::path& path);
};

class ForeignAutostartFileTest : public AutostartFileTest,
                                 public ::testing::WithParamInterface<ForeignCase> {};

// Whatever the user has put there is theirs: neither replaced nor removed, and looking at
// it never blocks.
TEST_P(ForeignAutostartFileTest, IsNeitherReplacedNorRemoved) {
  fs::create_directories(path_.parent_path());
  GetParam().make(path_);
  // Records the kind of the path itself without following links, and the content only of a regular
  // file, so the pipe is never opened here; the error_code overloads keep a dangling link from
  // throwing.
  const auto snapshot = [&] {
    std::error_code ignored;
    return std::make_pair(fs::symlink_status(path_, ignored).type(),
                          fs::is_regular_file(path_, ignored) ? ReadFileText(path_) : "");
  };
  const auto before = snapshot();

  TAutostartFile file;
  // Inspection succeeds and reports Foreign; a write then fails with file_exists, a remove reports
  // no error, and neither changes the snapshot.
  ASSERT_FALSE(InspectAutostartFile(path_, file));
  EXPECT_EQ(file.Kind, AutostartFileKind::Foreign);
  EXPECT_EQ(WriteAutostartEntry(path_, Ours()), std::make_error_code(std::errc::file_exists));
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(RemoveAutostartEntry(path_));
  EXPECT_EQ(snapshot(), before);
}

// Besides files without the marker, with it set to false or in another group, a file whose marker
// is right but whose size passes kAutostartEntryReadLimit counts as foreign, as do a pipe, a
// folder and a link to a missing target.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignAutostartFileTest,
    ::testing::Values(
        ForeignCase{"UsersOwnEntry",
                    [](const fs::path& p) {
                      std::ofstream(p) << "[Desktop Entry]\nType=Application\nExec=nimbrel\n";
                    }},
        ForeignCase{"MarkerSaysFalse",
                    [](const fs::path& p) {
                      std::ofstream(p) << "[Desktop Entry]\nX-Nimbrel-Autostart=false\n";
                    }},
        ForeignCase{"MarkerInAnotherGroup",
                    [](const fs::path& p) {
                      std::ofstream(p) << "[Desktop Action a]\nX-Nimbrel-Autostart=true\n";
                    }},
        ForeignCase{"TooLargeToBeOurs",
                    [](const fs::path& p) {
                      // Padding of kAutostartEntryReadLimit bytes after the marker lines puts the
                      // file past the limit, whatever that limit is.
                      std::ofstream(p) << "[Desktop Entry]\nX-Nimbrel-Autostart=true\n#"
                                       << std::string(kAutostartEntryReadLimit, 'x') << "\n";
                    }},
        ForeignCase{"Pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        ForeignCase{"Folder", [](const fs::path& p) { fs::create_directory(p); }},
        ForeignCase{"LinkToNowhere",
                    [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); }}),
    testing::CaseName());

// Root may write anywhere, so a folder in the place of the autostart folder stands for
// one the user may not write to.
TEST_F(AutostartFileTest, AFolderThatCannotBeWrittenGivesTheReason) {
  // Makes config/ and then a regular file named autostart, so the folder cannot be created and the
  // write must return an error, which is truthy.
  fs::create_directories(path_.parent_path().parent_path());
  std::ofstream(path_.parent_path()) << "not a folder";
  EXPECT_TRUE(WriteAutostartEntry(path_, Ours()));
  if (::geteuid() != 0) {
    fs::remove(path_.parent_path());
    fs::create_directories(path_.parent_path());
    // Read and search only for the owner: the folder can be entered but no file made in it, so the
    // write must fail with permission_denied and leave nothing at path_.
    fs::permissions(path_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(WriteAutostartEntry(path_, Ours()),
              std::make_error_code(std::errc::permission_denied));
    EXPECT_FALSE(fs::exists(path_));
  }
}

// HOME is set so the fallback path is known. An absolute XDG_CONFIG_HOME is used as is with
// autostart appended, and the entry path adds the entry file name to it.
TEST(AutostartFolder, FollowsXdgConfigHomeOnlyWhenItIsAbsolute) {
  const ScopedVariable home("HOME", "/home/ann");
  {
    const ScopedVariable config("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(AutostartFolder(), fs::path("/tmp/cfg/autostart"));
    EXPECT_EQ(AutostartEntryPath(), fs::path("/tmp/cfg/autostart/nimbrel.desktop"));
  }
  // Unset, empty and relative values all fall back to HOME/.config/autostart; the streamed text
  // names the failing value, "(unset)" for the empty optional.
  for (const std::optional<std::string>& config :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/cfg")}) {
    const ScopedVariable unset("XDG_CONFIG_HOME", config);
    EXPECT_EQ(AutostartFolder(), fs::path("/home/ann/.config/autostart"))
        << config.value_or("(unset)");
  }
}

// The freedesktop validator reads the entry as a desktop session would; every complaint
// it makes (errors, warnings and hints) is shown with the failure.
TEST_F(AutostartFileTest, TheDesktopFileValidatorTakesOurEntry) {
  // The program and settings paths carry a space, a dollar sign, a percent sign and double quotes,
  // so every escape rule shows up in the file the validator reads.
  TAutostartEntry entry;
  entry.Executable = "/opt/my apps/$HOME/100%/nimbrel";
  entry.Arguments = {"--settings", "/home/ann/a \"b\"/nimbrel.ini", "--hidden"};
  entry.Name = "Nimbrel";
  entry.Comment = "Share one dial-up connection among the computers of a LAN";
  entry.Icon = "nimbrel";
  std::string text;
  ASSERT_FALSE(FormatAutostartEntry(entry, text));
  ASSERT_FALSE(WriteAutostartEntry(path_, text));
  // An empty optional means the validator could not be run, and the test is skipped rather than
  // failed.
  const std::optional<testing::DesktopFileVerdict> verdict = testing::ValidateDesktopFile(path_);
  if (!verdict)
    GTEST_SKIP() << "desktop-file-validate is not installed";
  EXPECT_TRUE(verdict->accepted) << verdict->complaints;
  // Acceptance alone would let warnings and hints through, so the complaints must also be empty;
  // the entry text is shown on failure.
  EXPECT_EQ(verdict->complaints, "") << text;
}

}  // namespace
}  // namespace platform
