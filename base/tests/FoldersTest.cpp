/*
 * Tests how shell folder names, Windows settings and angle-bracket folder macros turn into paths.
 * Each test gets its own temporary root holding a home folder and a registry directory. HOME
 * points into that root and the XDG_*_HOME variables are removed, so results depend only on what
 * the test writes. Three sources are checked: ~/.config/user-dirs.dirs, built-in defaults, and
 * registry values, which take precedence over the defaults. TearDown restores the saved
 * environment, clears the registry directory and the app user name, and deletes the root.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "base/AppPaths.h"
#include "base/Folders.h"
#include "platform/Registry.h"

namespace base {
namespace {

namespace fs = std::filesystem;

// A home folder, XDG variables and registry of the test's own, so that the results do
// not depend on the machine.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "nimbrel-folders-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and returns null on failure, so the pattern string
    // itself becomes the new folder's path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Each value is saved before it is changed. A missing variable is saved as nullopt so TearDown
    // unsets it rather than setting it to an empty string.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    home_ = (root_ / "home").string();
    // Only .config is created. Tests that need user-dirs.dirs write it there themselves.
    fs::create_directories(home_ + "/.config");
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    // Sends registry reads and writes into the test root, so keys a test writes are deleted along
    // with the root.
    platform::SetRegistryDirectory(root_ / "registry");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    platform::SetRegistryDirectory({});
    // Undoes the "operator" user name set by the macro test.
    SetAppUserName("");
    fs::remove_all(root_);
  }

  void WriteUserDirs(const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next lookup reads it.
    std::ofstream(home_ + "/.config/user-dirs.dirs") << text;
  }

  fs::path root_;
  std::string home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(FoldersTest, ShellFoldersFollowTheXdgUserDirectories) {
  // The file holds a comment line, a $HOME path, a path with escaped quotes and a relative path.
  // The test expects $HOME to be expanded, the escaped quotes to be unescaped, and the relative
  // entry to be ignored.
  WriteUserDirs(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOCUMENTS_DIR=\"/data/My \\\"Docs\\\"\"\n"
      "XDG_TEMPLATES_DIR=\"relative/is/not/allowed\"\n");
  EXPECT_EQ(ReadShellFolder("Desktop"), home_ + "/Schreibtisch");
  // "PERSONAL" reads the documents entry; the name matches "Personal" in the next test, so case is
  // ignored.
  EXPECT_EQ(ReadShellFolder("PERSONAL"), "/data/My \"Docs\"");
  EXPECT_EQ(ReadShellFolder("Templates"), home_);  // the bad line counts as unset
}

TEST_F(FoldersTest, ShellFoldersHaveDefaultsWithoutUserDirs) {
  // With no user-dirs.dirs, the defaults are: Desktop under home, Personal at home itself,
  // AppData, Start Menu and Cache under XDG-style folders in home. SendTo has no default and gives
  // "".
  EXPECT_EQ(ReadShellFolder("Desktop"), home_ + "/Desktop");
  EXPECT_EQ(ReadShellFolder("Personal"), home_);
  EXPECT_EQ(ReadShellFolder("AppData"), home_ + "/.config");
  EXPECT_EQ(ReadShellFolder("Start Menu"), home_ + "/.local/share/applications");
  EXPECT_EQ(ReadShellFolder("Cache"), home_ + "/.cache");
  EXPECT_EQ(ReadShellFolder("SendTo"), "");
  // XDG_CACHE_HOME is read at call time, and when set it replaces the ~/.cache default.
  setenv("XDG_CACHE_HOME", "/var/cache/me", 1);
  EXPECT_EQ(ReadShellFolder("Cache"), "/var/cache/me");
}

TEST_F(FoldersTest, TheRegistryOverridesTheDefaults) {
  // The trailing true opens the key writable. A value written there is expected to win over the
  // built-in default.
  auto shell = platform::RegistryKey::Open(
      platform::RegRoot::CurrentUser,
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", true);
  ASSERT_TRUE(shell);
  ASSERT_TRUE(shell->WriteValue("Favorites", std::string("/srv/favs")));
  EXPECT_EQ(ReadShellFolder("Favorites"), "/srv/favs");

  // With no registry value, ProgramFilesDir gives "/opt". A LocalMachine value replaces it, and an
  // unknown setting name gives "".
  EXPECT_EQ(ReadWindowsSetting("ProgramFilesDir"), "/opt");
  auto windows = platform::RegistryKey::Open(platform::RegRoot::LocalMachine,
                                             "Software\\Microsoft\\Windows\\CurrentVersion", true);
  ASSERT_TRUE(windows->WriteValue("ProgramFilesDir", std::string("/usr/local")));
  EXPECT_EQ(ReadWindowsSetting("ProgramFilesDir"), "/usr/local");
  EXPECT_EQ(ReadWindowsSetting("NoSuchSetting"), "");
}

TEST_F(FoldersTest, MacroValuesDropTheTrailingSlash) {
  SetAppUserName("operator");
  // Macro values carry no trailing slash, so index 0 is GetAppDir minus its last character.
  // Indexes outside the table, such as -1 and 28, give "".
  EXPECT_EQ(FolderMacroValue(0), GetAppDir().substr(0, GetAppDir().size() - 1));
  EXPECT_EQ(FolderMacroValue(1), "base_tests");
  EXPECT_EQ(FolderMacroValue(2), "operator");
  EXPECT_EQ(FolderMacroValue(5), "/usr");
  EXPECT_EQ(FolderMacroValue(6), "/usr/lib");
  EXPECT_EQ(FolderMacroValue(7), "");
  EXPECT_EQ(FolderMacroValue(10), "/opt");
  EXPECT_EQ(FolderMacroValue(12), home_ + "/Desktop");
  EXPECT_EQ(FolderMacroValue(-1), "");
  EXPECT_EQ(FolderMacroValue(28), "");
  EXPECT_EQ(FolderMacroNames()[15], "START MENU");
}

struct ExpandCase {
  std::string text, expected;  // "~" in expected stands for the test's home folder
};

// Names a failing case by its input text.
void PrintTo(const ExpandCase& c, std::ostream* out) {
  *out << c.text;
}

class ExpandFolderMacrosTest : public FoldersTest,
                               public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandFolderMacrosTest, ReplacesKnownMacrosOnly) {
  std::string expected = GetParam().expected;
  // Only the first "~" is replaced; every expected value here has at most one.
  if (auto tilde = expected.find('~'); tilde != std::string::npos)
    expected.replace(tilde, 1, home_);
  EXPECT_EQ(ExpandFolderMacros(GetParam().text, false), expected);
}

// Macro names match regardless of case, and several macros may appear in one path. <WINDISK>
// expands to nothing, while an unknown macro and a lone "<" stay as written. In "<<WINDIR>>" only
// the inner name is replaced. The false argument leaves the path unresolved.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandFolderMacrosTest,
    ::testing::Values(ExpandCase{"<desktop>/a.txt", "~/Desktop/a.txt"},
                      ExpandCase{"<WINDIR>/<Start Menu>", "/usr/~/.local/share/applications"},
                      ExpandCase{"<WINDISK>/data", "/data"}, ExpandCase{"<NOPE>/x", "<NOPE>/x"},
                      ExpandCase{"<<WINDIR>>", "</usr>"}, ExpandCase{"a < b", "a < b"},
                      ExpandCase{"", ""}));

// With true, the result is made absolute and canonical. The symlink is resolved, "sub/../sub"
// collapses, a trailing slash is kept, and relative text is taken from the current directory.
TEST_F(FoldersTest, ResolvingGivesAnAbsoluteCanonicalPath) {
  fs::create_directories(home_ + "/real/sub");
  fs::create_directory_symlink(home_ + "/real", home_ + "/link");
  // canonical is needed because the temporary folder may itself lie under a symlink, so home_ +
  // "/real" need not be the resolved form.
  const std::string real = fs::canonical(home_ + "/real").string();
  EXPECT_EQ(ExpandFolderMacros("<PERSONAL>/link/sub/../sub/file", true), real + "/sub/file");
  EXPECT_EQ(ExpandFolderMacros("<PERSONAL>/link/", true), real + "/");

  // The working directory is shared by the whole process, so it is put back. EXPECT_EQ does not
  // return early, so the restore always runs.
  const fs::path saved = fs::current_path();
  fs::current_path(home_ + "/real");
  EXPECT_EQ(ExpandFolderMacros("sub/x", true), real + "/sub/x");
  fs::current_path(saved);
}

}  // namespace
}  // namespace base
