/*
 * Tests the engine's dialog, hint, process, disk and registry functions by putting recording fakes
 * in place of the dialog provider and the shell-process service, so evaluating an expression
 * leaves a trace instead of showing windows or starting programs. SystemFunctionsTest installs
 * both fakes in SetUp and keeps raw pointers to them for the assertions. TearDown removes the
 * fakes and any hint handler before the base fixture tears down. SplitCommandLine is checked on
 * its own, and one test without the fixture runs the real process service against a temporary
 * directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/Dialogs.h"
#include "exp/ShellProcesses.h"
#include "exp/tests/EngineFixture.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"

namespace expr::testing {
namespace {

// Answers every dialog as told and remembers what was shown.
class ScriptedDialogs : public base::DialogProvider {
 public:
  // Every MessageBox returns this value; setting base::IDCANCEL makes Sure answer No.
  int answer = base::IDOK;
  std::string typed;
  // When false, InputQuery leaves value as it came in and reports a cancel, so Input falls back to
  // its default.
  bool confirm = true;
  // Each call appends one entry in call order: "caption|text", "caption|prompt|starting value", or
  // "beep". Tests index into it by that order.
  std::vector<std::string> shown;

  int MessageBox(const std::string& text, const std::string& caption, unsigned) override {
    shown.push_back(caption + "|" + text);
    return answer;
  }
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    shown.push_back(caption + "|" + prompt + "|" + value);
    if (confirm)
      value = typed;
    return confirm;
  }
  void MessageBeep(unsigned) override { shown.push_back("beep"); }
};

// Records what would have been started.
class RecordingProcesses : public TShellProcesses {
 public:
  std::vector<std::string> calls;
  // Every ShellOpen returns this, so Exec and Open evaluate to this number.
  int code = kShellOk;
  // RunAndWait returns this; false makes Wait give No.
  bool started = true;

  int ShellOpen(const std::string& file, const std::string& parameters, int show) override {
    calls.push_back("open " + file + "|" + parameters + "|" + std::to_string(show));
    return code;
  }
  bool RunAndWait(const std::string& commandLine, int show) override {
    calls.push_back("run " + commandLine + "|" + std::to_string(show));
    return started;
  }
};

class SystemFunctionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The raw pointer is taken before the move, because dialogs is empty afterwards.
    Dialogs = dialogs.get();
    base::SetDialogProvider(std::move(dialogs));
    auto processes = std::make_unique<RecordingProcesses>();
    Processes = processes.get();
    SetShellProcesses(std::move(processes));
  }
  void TearDown() override {
    // The globals are reset before the base teardown, so no later test sees these fakes or a hint
    // handler that captured a finished test's locals.
    base::SetDialogProvider(nullptr);
    SetShellProcesses(nullptr);
    SetHintHandler(nullptr);
    EngineTest::TearDown();
  }

  ScriptedDialogs* Dialogs = nullptr;
  RecordingProcesses* Processes = nullptr;
};

TEST_F(SystemFunctionsTest, SureAsksWithTheConfirmCaptionAndOkCancel) {
  EXPECT_EQ(EvalText("Sure('Delete all')"), "Yes");
  Dialogs->answer = base::IDCANCEL;
  EXPECT_EQ(EvalText("Sure('Delete all')"), "No");
  // Four entries: each Sure call beeps and then shows its box. Index 1 is the first box, and a
  // question mark is appended to the text.
  ASSERT_EQ(Dialogs->shown.size(), 4u);
  EXPECT_EQ(Dialogs->shown[0], "beep");
  EXPECT_EQ(Dialogs->shown[1], "确认|Delete all?");
}

// The caption comes from the string table, which hands texts out in the code page.
TEST_F(SystemFunctionsTest, SureCaptionIsInTheSystemCodePage) {
  // The code page is reset before any assertion runs, so a failing check cannot leave GBK set for
  // later tests.
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  const std::string answer = EvalText("Sure('x')");
  platform::SetSystemCodePage("");
  EXPECT_EQ(answer, "Yes");
  ASSERT_EQ(Dialogs->shown.size(), 2u);
  EXPECT_EQ(Dialogs->shown[1], "\xC8\xB7\xC8\xCF|x?");  // "确认" in GBK
}

TEST_F(SystemFunctionsTest, InputGivesTheTextEnteredOrTheDefault) {
  Dialogs->typed = "typed";
  EXPECT_EQ(EvalText("Input('Title', 'Name:', 'guess')"), "typed");
  Dialogs->confirm = false;
  EXPECT_EQ(EvalText("Input('Title', 'Name:', 'guess')"), "guess");
  // confirm is still false and there is no default argument, so the empty starting value comes
  // back.
  EXPECT_EQ(EvalText("Input('Title', 'Name:')"), "");
  // The default appears in the dialog as the starting value of the field.
  EXPECT_EQ(Dialogs->shown[0], "Title|Name:|guess");
}

TEST_F(SystemFunctionsTest, DisplayShowsNonEmptyTextsOnly) {
  EXPECT_EQ(EvalText("Display('hello')"), "hello");
  EXPECT_EQ(EvalText("Display('')"), "");
  // Only the call with non-empty text reaches MessageBox. The caption is not checked, only the
  // text after the separator.
  EXPECT_EQ(EvalText("Display()"), "");
  ASSERT_EQ(Dialogs->shown.size(), 1u);
  EXPECT_NE(Dialogs->shown[0].find("|hello"), std::string::npos);
}

TEST_F(SystemFunctionsTest, HintGoesToTheHandlerWithItsProgressNumbers) {
  EXPECT_EQ(EvalText("Hint('plain')"), "plain");
  // With no handler installed, the text becomes the application hint.
  EXPECT_EQ(ApplicationHint(), "plain");
  std::vector<std::string> seen;
  SetHintHandler([&](const std::string& text, int position, int maximum) {
    seen.push_back(text + " " + std::to_string(position) + " " + std::to_string(maximum));
  });
  EvalText("Hint('a')");
  EvalText("Hint('b', 5)");
  EvalText("Hint('c', 5, 10)");
  // Missing arguments arrive as position -1 and maximum 0.
  EXPECT_EQ(seen, (std::vector<std::string>{"a -1 0", "b 5 0", "c 5 10"}));
  // Once a handler is set, hints go to the handler only, and the application hint keeps its
  // earlier text.
  EXPECT_EQ(ApplicationHint(), "plain");
}

TEST_F(SystemFunctionsTest, ExecOpenAndWaitHandTheirTextsOverUnchanged) {
  // The parameter text reaches ShellOpen verbatim, separators included. Exec records a show value
  // of 1 when none is given.
  EXPECT_EQ(EvalText("Exec('notes.txt', 'a; rm -rf x')"), "42");
  // Numeric arguments are passed to ShellOpen as text, and the result node is integer-typed.
  TExpressionPtr number = Eval("Exec(0, '', 3)");
  EXPECT_EQ(DataTypeName(number->DataType()), std::string("integer"));
  // Open passes no parameters and a show value of 0.
  EXPECT_EQ(EvalText("Open('$(reboot)')"), "42");
  // Wait joins program and parameters with one blank into a single command line, even when the
  // parameters are empty, which gives "prog ".
  EXPECT_EQ(EvalText("Wait('prog', '\"a b\" c')"), "Yes");
  Processes->started = false;
  EXPECT_EQ(EvalText("Wait('prog', '')"), "No");
  EXPECT_EQ(Processes->calls,
            (std::vector<std::string>{"open notes.txt|a; rm -rf x|1", "open 0||3",
                                      "open $(reboot)||0", "run prog \"a b\" c|1", "run prog |1"}));
}

TEST_F(SystemFunctionsTest, DiskSpaceOfDrivesThatDoNotExistIsMinusOne) {
  // DiskSize and DiskFree take a drive number, and real arguments are accepted. Numbers without a
  // drive give -1, while 3 and 0 give real sizes.
  EXPECT_EQ(EvalText("DiskSize(7)"), "-1");
  EXPECT_EQ(EvalText("DiskFree(1)"), "-1");
  TExpressionPtr root = Eval("DiskSize(3.0)");
  EXPECT_GT(root->AsReal(), 0);
  TExpressionPtr free = Eval("DiskFree(0.0)");
  EXPECT_GE(free->AsReal(), 0);
  EXPECT_LE(free->AsReal(), root->AsReal() * 2);
}

TEST_F(SystemFunctionsTest, RegValueWritesAndReadsStringValues) {
  // The process id keeps the registry directory apart per run; the directory is removed at the
  // end.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nimbrel-regvalue-" + std::to_string(getpid()));
  platform::SetRegistryDirectory(dir);
  // A missing value reads as empty. A key without a hive prefix goes to HKEY_CURRENT_USER: the
  // value written is read back there but not under HKEY_LOCAL_MACHINE. A write to an unknown hive
  // returns No.
  EXPECT_EQ(EvalText("RegValue('Software\\Nimbrel\\Test', 'Name')"), "");
  EXPECT_EQ(EvalText("RegValue('Software\\Nimbrel\\Test', 'Name', 'v1')"), "Yes");
  EXPECT_EQ(EvalText("RegValue('HKEY_CURRENT_USER\\Software\\Nimbrel\\Test', 'Name')"), "v1");
  EXPECT_EQ(EvalText("RegValue('HKEY_LOCAL_MACHINE\\Software\\Nimbrel\\Test', 'Name')"), "");
  EXPECT_EQ(EvalText("RegValue('HKEY_NOWHERE\\x', 'Name', 'v')"), "No");
  platform::SetRegistryDirectory({});
  std::filesystem::remove_all(dir);
}

struct SplitCase {
  std::string line;
  std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
  *out << c.line;
}

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsLikeAWindowsCommandLine) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().words);
}

// Runs of blanks separate words and count once. Double quotes group blanks and join with text next
// to them. Backslash-quote gives a literal quote, a quoted empty pair is an empty word, and single
// quotes are ordinary characters.
INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLineTest,
                         ::testing::Values(SplitCase{"prog a  b", {"prog", "a", "b"}},
                                           SplitCase{"\"my prog\" \"a b\"c", {"my prog", "a bc"}},
                                           SplitCase{"echo \\\"x\\\"", {"echo", "\"x\""}},
                                           SplitCase{"prog \"\"", {"prog", ""}},
                                           SplitCase{"  ", {}},
                                           SplitCase{"sh -c 'a;b'", {"sh", "-c", "'a;b'"}}));

// Uses the real process service. The file name holds shell syntax. touch creates exactly that name
// and no file named injected appears, which shows that the command line is split into arguments
// rather than read by a shell.
TEST(SystemProcesses, WaitRunsWithoutAShell) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nimbrel-wait-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string marker = (dir / "$(touch injected);x").string();
  EXPECT_TRUE(ShellProcesses().RunAndWait("touch \"" + marker + "\"", 1));
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
  EXPECT_FALSE(std::filesystem::exists("injected"));
  // A program that cannot be started makes RunAndWait return false, and opening a missing file
  // returns kShellFileNotFound.
  EXPECT_FALSE(ShellProcesses().RunAndWait("/nonexistent/program", 1));
  EXPECT_EQ(ShellProcesses().ShellOpen((dir / "missing.txt").string(), "", 0), kShellFileNotFound);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace expr::testing
