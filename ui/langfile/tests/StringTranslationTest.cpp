// String-table texts translated without a window: the LoadStringA interception over a
// published list, and UseLanguageFiles reading the program's own language file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Module.h"
#include "platform/OrvApiHook.h"
#include "platform/user32/StringTable.h"
#include "ui/langfile/LangFileReader.h"
#include "ui/langfile/LocaleId.h"
#include "ui/langfile/ModuleLangFiles.h"
#include "ui/langfile/StringTranslation.h"

extern char** environ;

namespace ui {
namespace {

constexpr unsigned kDisconnected = 52001;
constexpr unsigned kDisconnectedUpper = 52002;
constexpr unsigned kDialing = 52003;
constexpr unsigned kBusy = 52004;
constexpr unsigned kNotInTable = 52099;

constexpr platform::StringResource kTexts[] = {{kDisconnected, "Disconnected"},
                                               {kDisconnectedUpper, "DISCONNECTED"},
                                               {kDialing, "Dialing"},
                                               {kBusy, "Busy"}};
const platform::StringTableRegistration kRegistration(platform::ThisModule(), kTexts);

// Three characters of three bytes each in UTF-8.
const std::string kChinese = "已断开";

// Two languages; an item in each, and one whose translation is empty.
const std::string kLangText =
    ".Define\r\n1033=English\r\n2052=Chinese\r\n\r\n"
    ".R2052(Disconnected)(已断开)\r\n"
    ".R1033(Dialing)(Calling)\r\n"
    ".R2052(Busy)()\r\n";

std::shared_ptr<TMultiLangList> ListOf(const std::string& text) {
  auto list = std::make_shared<TMultiLangList>();
  ReadLangText(text, *list, 1033);
  return list;
}

// What LoadStringA, as every caller reaches it, copies into a buffer of `size` bytes.
std::string Load(unsigned id, int size = 64) {
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 'X');
  const int length = LoadStringA(platform::ThisModule(), id, buffer.data(), size);
  EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

class StringTranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousCodePage = platform::SystemCodePage();
    ASSERT_TRUE(platform::SetSystemCodePage("UTF-8"));
  }
  void TearDown() override {
    EndStringTranslation();
    platform::SetSystemCodePage(previousCodePage);
  }

  std::string previousCodePage;
};

struct LoadCase {
  const char* title;
  std::int32_t langId;
  unsigned id;
  std::string expected;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
  *out << c.title;
}

class TranslatedLoadTest : public StringTranslationTest,
                           public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TranslatedLoadTest, AnswersFromTheListInTheCurrentLanguage) {
  PublishLangList(ListOf(kLangText));
  SetCurrentLangId(GetParam().langId);
  ASSERT_TRUE(InstallStringTranslation());
  EXPECT_EQ(Load(GetParam().id), GetParam().expected);
  EXPECT_EQ(platform::LoadResString(GetParam().id), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslatedLoadTest,
    ::testing::Values(LoadCase{"translated", 2052, kDisconnected, kChinese},
                      LoadCase{"case ignored", 2052, kDisconnectedUpper, kChinese},
                      LoadCase{"another language keeps the text", 1033, kDisconnected,
                               "Disconnected"},
                      LoadCase{"a language the file lacks", 1031, kDialing, "Dialing"},
                      LoadCase{"the other language's item", 1033, kDialing, "Calling"},
                      LoadCase{"empty translation keeps the text", 2052, kBusy, "Busy"},
                      LoadCase{"not in the table", 2052, kNotInTable, ""}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(StringTranslationTest, WithoutAListTextsComeUntranslated) {
  SetCurrentLangId(2052);
  ASSERT_TRUE(InstallStringTranslation());
  EXPECT_EQ(Load(kDisconnected), "Disconnected");
  PublishLangList(ListOf(kLangText));
  EXPECT_EQ(Load(kDisconnected), kChinese);
  PublishLangList(nullptr);
  EXPECT_EQ(Load(kDisconnected), "Disconnected");
}

TEST_F(StringTranslationTest, CutsTheTranslationAtWholeCharacters) {
  PublishLangList(ListOf(kLangText));
  SetCurrentLangId(2052);
  ASSERT_TRUE(InstallStringTranslation());
  // 5 bytes leave room for 4: one 3-byte character, not a part of the second.
  EXPECT_EQ(Load(kDisconnected, 5), kChinese.substr(0, 3));
  EXPECT_EQ(Load(kDisconnected, 10), kChinese);
  EXPECT_EQ(Load(kDisconnected, 9), kChinese.substr(0, 6));
  EXPECT_EQ(Load(kDisconnected, 1), "");

  char untouched = 'X';
  EXPECT_EQ(LoadStringA(platform::ThisModule(), kDisconnected, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'X');
  EXPECT_EQ(LoadStringA(platform::ThisModule(), kDisconnected, nullptr, 64), 0);
}

TEST_F(StringTranslationTest, RemovingTheInterceptionRestoresTheOriginal) {
  PublishLangList(ListOf(kLangText));
  SetCurrentLangId(2052);
  ASSERT_TRUE(InstallStringTranslation());
  EXPECT_TRUE(InstallStringTranslation()) << "a second install keeps the first";
  EXPECT_EQ(Load(kDisconnected), kChinese);

  RemoveStringTranslation();
  EXPECT_EQ(platform::FuncHooker().FindHook("LoadStringA"), nullptr);
  EXPECT_EQ(Load(kDisconnected), "Disconnected");
  EXPECT_EQ(Load(kDisconnected, 5), "Disc");
  EXPECT_NE(LangList(), nullptr) << "the list stays for the next install";

  ASSERT_TRUE(InstallStringTranslation());
  EXPECT_EQ(Load(kDisconnected), kChinese);
  EndStringTranslation();
  EXPECT_EQ(Load(kDisconnected), "Disconnected");
  EXPECT_EQ(LangList(), nullptr);
  EXPECT_EQ(CurrentLangId(), 0);
}

// A dial thread loads texts while the main thread replaces the list: every load sees a
// whole list or none, and a list replaced under a load is not freed before it is done
// (AddressSanitizer builds see a read of a freed list).
TEST_F(StringTranslationTest, LoadsOnAnotherThreadSurviveListsBeingReplaced) {
  SetCurrentLangId(2052);
  ASSERT_TRUE(InstallStringTranslation());
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread loader([&] {
    for (int i = 0; i < 20000; ++i) {
      char buffer[64];
      const int length = LoadStringA(platform::ThisModule(), kDisconnected, buffer, sizeof buffer);
      const std::string text(buffer, static_cast<std::size_t>(length));
      if (text != kChinese && text != "Disconnected")
        ++wrong;
    }
    done = true;
  });
  for (int round = 0; !done && round < 1000000; ++round)
    PublishLangList(round % 3 == 2 ? nullptr : ListOf(kLangText));
  loader.join();
  EXPECT_EQ(wrong, 0);
}

struct ChooseCase {
  const char* title;
  std::string definitions;  // the ".Define" block's lines
  std::int32_t wanted;
  std::int32_t chosen;
};

void PrintTo(const ChooseCase& c, std::ostream* out) {
  *out << c.title;
}

class ChooseLangIdTest : public ::testing::TestWithParam<ChooseCase> {};

TEST_P(ChooseLangIdTest, PrefersTheWantedLanguageElseTheFirstDefined) {
  TMultiLangList list;
  ReadLangText(".Define\r\n" + GetParam().definitions + "\r\n", list, 1033);
  EXPECT_EQ(ChooseLangId(list, GetParam().wanted), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLangIdTest,
    ::testing::Values(ChooseCase{"defined", "2052=Chinese\r\n1033=English\r\n", 1033, 1033},
                      ChooseCase{"not defined", "2052=Chinese\r\n1033=English\r\n", 1031, 2052},
                      ChooseCase{"nothing defined", "", 1031, 1031},
                      ChooseCase{"first not a number", "EN=English\r\n1033=English\r\n", 1031, 0}),
    [](const auto& info) { return std::to_string(info.index); });

// UseLanguageFiles reads the language file beside the program, so these tests run in a
// copy of this executable in a folder of their own: the file beside the build's
// executable is other tests' to write, and they may run at the same time.
constexpr const char* kCopyFolderVariable = "NIMBREL_LANGFILE_TEST_COPY";

// Removes the folder and everything in it.
class ScopedFolder {
 public:
  explicit ScopedFolder(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::create_directories(path_);
  }
  ~ScopedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScopedFolder(const ScopedFolder&) = delete;
  ScopedFolder& operator=(const ScopedFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The program's own shared libraries loaded into this process.
std::vector<std::filesystem::path> NimbrelLibraries() {
  std::vector<std::filesystem::path> libraries;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const std::filesystem::path name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (name.filename().string().starts_with("libnimbrel"))
          static_cast<std::vector<std::filesystem::path>*>(data)->push_back(name);
        return 0;
      },
      &libraries);
  return libraries;
}

// Runs the current test in a copy of this executable in a fresh temporary folder and
// fails when it fails there. The copy is ended by its pid if it does not finish in time.
void RunCurrentTestInACopy() {
  const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test.test_suite_name()) + "." + test.name();
  static int copies = 0;
  const ScopedFolder folder(
      std::filesystem::temp_directory_path() /
      ("nimbrel-langfile-" + std::to_string(::getpid()) + "-" + std::to_string(++copies)));
  const std::filesystem::path executable = platform::ExecutableFileName();
  const std::filesystem::path copy = folder.Path() / executable.filename();
  std::filesystem::copy_file(executable, copy);
  // The program's libraries come along, found first through LD_LIBRARY_PATH, so that
  // their language files are looked for in the folder too.
  for (const std::filesystem::path& library : NimbrelLibraries())
    std::filesystem::copy_file(library, folder.Path() / library.filename());
  const std::string output = (folder.Path() / "output.txt").string();

  const std::string filter = "--gtest_filter=" + name;
  std::vector<std::string> arguments = {copy.string(), filter};
  std::vector<std::string> variables = {
      std::string(kCopyFolderVariable) + "=" + folder.Path().string(),
      "LD_LIBRARY_PATH=" + folder.Path().string()};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (!std::string_view(*variable).starts_with("LD_LIBRARY_PATH="))
      variables.emplace_back(*variable);
  }
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts)
      result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(variables);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, copy.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0) << "cannot start " << copy;

  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the copy did not finish in time";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::stringstream printed;
  printed << std::ifstream(output).rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed.str();
  EXPECT_NE(printed.str().find("[  PASSED  ] 1 test."), std::string::npos) << printed.str();
}

// Beside the program and its libraries in a folder of their own, with the system's
// language 2052.
class UseLanguageFilesTest : public StringTranslationTest {
 protected:
  void TearDown() override {
    SetSystemDefaultLangId(0);
    StringTranslationTest::TearDown();
  }

  // In the build's executable, runs the test in a copy and says false; in the copy, says
  // true once the copy is sure to read only the files of its own folder.
  bool InCopy() {
    const char* folder = std::getenv(kCopyFolderVariable);
    if (folder == nullptr) {
      RunCurrentTestInACopy();
      return false;
    }
    for (const std::string& name : ModuleLangFileNames()) {
      const std::filesystem::path file(name);
      if (file.filename().string().starts_with("libnimbrel") || name == LangFileName()) {
        EXPECT_EQ(file.parent_path(), folder) << name;
      }
    }
    SetSystemDefaultLangId(2052);
    return !HasFailure();
  }

  static std::string LangFileName() { return platform::ExecutableFileName() + ".Lang"; }
};

struct FileCase {
  const char* title;
  std::optional<std::string> file;  // the program's language file; nullopt: no file
  std::int32_t wanted;
  std::int32_t chosen;
  std::string loaded;  // what LoadStringA gives for "Disconnected"
};

TEST_F(UseLanguageFilesTest, TranslatesFromTheProgramsLanguageFile) {
  if (!InCopy())
    return;
  const std::string undefinedFirst =
      ".Define\r\n1033=English\r\n2052=Chinese\r\n\r\n.R1033(Disconnected)(Line down)\r\n";
  const FileCase cases[] = {
      {"the wanted language", kLangText, 2052, 2052, kChinese},
      {"another defined language", kLangText, 1033, 1033, "Disconnected"},
      {"not defined: the first defined", undefinedFirst, 1031, 1033, "Line down"},
      {"items without a number are the system's language", ".R(Disconnected)(已断开)\r\n", 2052,
       2052, kChinese},
      {"no file", std::nullopt, 2052, 2052, "Disconnected"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove(LangFileName());
    if (c.file)
      std::ofstream(LangFileName(), std::ios::binary) << *c.file;
    EXPECT_EQ(UseLanguageFiles(c.wanted), c.chosen);
    EXPECT_EQ(CurrentLangId(), c.chosen);
    EXPECT_EQ(Load(kDisconnected), c.loaded);
    EXPECT_EQ(platform::LoadResString(kDisconnected), c.loaded);
  }
}

TEST_F(UseLanguageFilesTest, ADamagedFileIsReportedOnceAndStillUsed) {
  if (!InCopy())
    return;
  std::ofstream(LangFileName(), std::ios::binary) << kLangText << "\r\n.R2052(Off)(cut";
  std::vector<std::string> warnings;
  EXPECT_EQ(UseLanguageFiles(2052, [&](const std::string& text) { warnings.push_back(text); }),
            2052);
  EXPECT_EQ(Load(kDisconnected), kChinese);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with(LangFileName() + ": line ")) << warnings[0];
  EXPECT_EQ(LangFileWarnings(), warnings);
}

TEST_F(UseLanguageFilesTest, AFileThatCannotBeReadChangesNothing) {
  if (!InCopy())
    return;
  std::ofstream(LangFileName(), std::ios::binary) << kLangText;
  ASSERT_EQ(UseLanguageFiles(2052), 2052);
  std::filesystem::remove(LangFileName());
  std::filesystem::create_directory(LangFileName());

  EXPECT_THROW(UseLanguageFiles(1033), EFOpenError);
  EXPECT_EQ(CurrentLangId(), 2052);
  EXPECT_EQ(Load(kDisconnected), kChinese);
}

}  // namespace
}  // namespace ui
