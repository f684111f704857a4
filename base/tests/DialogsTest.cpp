/*
 * Tests the dialog functions in two modes: with no provider installed, and with one installed
 * through SetDialogProvider. With no provider the test expects MessageBox to return its default
 * button's id, InputQuery to fail and leave the value alone, and InputBox to return its default
 * text. With ScriptedDialogs installed, every call is expected to be recorded, including one made
 * from a worker thread, and none is flagged as off the main thread. SetDialogProvider hands back
 * the provider it replaces, so the second test removes its own provider before it ends.
 */
#include "base/Dialogs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "base/Synchronize.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

// One headless MessageBox case: the flags passed and the button id expected back.
struct DefaultCase {
  unsigned flags;
  int answer;
  // The flags in hex, as MB_ constants are written.
  std::string Describe() const {
    std::ostringstream text;
    text << "flags 0x" << std::hex << flags;
    return text.str();
  }
  // Lets gtest print a failing case as its flags in hex instead of raw bytes.
  friend void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.Describe(); }
};

class HeadlessMessageBox : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(HeadlessMessageBox, AnswersWithTheDefaultButton) {
  EXPECT_EQ(MessageBox("text", "caption", GetParam().flags), GetParam().answer);
}

// Each button set is tried with default-button flags, and each test is named by Describe. The last
// two cases pass flag bits outside the named constants and still expect IDOK.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessMessageBox,
    ::testing::Values(DefaultCase{MB_OK, IDOK}, DefaultCase{MB_OKCANCEL | MB_ICONQUESTION, IDOK},
                      DefaultCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                      DefaultCase{MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button
                      DefaultCase{MB_YESNO, IDYES}, DefaultCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                      DefaultCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                      DefaultCase{MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
                      DefaultCase{MB_RETRYCANCEL | MB_ICONSTOP, IDRETRY},
                      DefaultCase{MB_OK | 0x300, IDOK}, DefaultCase{0x9, IDOK}),
    platform::testing::NameBy([](const DefaultCase& c) { return c.Describe(); }));

// MessageBeep and Beep are only called, to show they return with no provider installed; nothing
// they do is checked.
TEST(HeadlessDialogs, InputIsCancelled) {
  std::string value = "old";
  EXPECT_FALSE(InputQuery("Input", "Name:", value));
  EXPECT_EQ(value, "old");
  EXPECT_EQ(InputBox("Input", "Name:", "default"), "default");
  MessageBeep(MB_ICONQUESTION);
  Beep();
}

// Records every call and answers as told; shows that calls reach the installed
// dialogs on the main thread.
class ScriptedDialogs : public DialogProvider {
 public:
  // Filled in call order, so the test can compare the whole sequence at once.
  std::vector<std::string> calls;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    // The " OFF MAIN" suffix appears only when a call reaches the provider away from the main
    // thread, so the expected list shows every call was carried to the main thread.
    calls.push_back("box " + caption + ": " + text + " " + std::to_string(flags) +
                    (IsMainThread() ? "" : " OFF MAIN"));
    // IDNO differs from the headless answer to MB_OKCANCEL (IDOK), so getting IDNO shows the
    // provider answered.
    return IDNO;
  }
  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    calls.push_back("input " + caption + ": " + prompt + " " + value);
    // InputBox is expected to return this text, which shows it goes through the provider's
    // InputQuery and returns the changed value.
    value = "typed";
    return true;
  }
  void MessageBeep(unsigned type) override { calls.push_back("beep " + std::to_string(type)); }
};

TEST(InstalledDialogs, ReceiveEveryCallOnTheMainThreadUntilRemoved) {
  auto owned = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs* dialogs = owned.get();
  // A null result shows no provider was installed before. The raw pointer stays usable because the
  // installed provider keeps the object alive.
  EXPECT_EQ(SetDialogProvider(std::move(owned)), nullptr);

  EXPECT_EQ(MessageBox("Sure?", "确认", MB_OKCANCEL), IDNO);
  EXPECT_EQ(InputBox("Input", "Name:", "x"), "typed");
  // Beep is expected to reach the provider as MessageBeep with MB_SIMPLEBEEP.
  Beep();
  int fromWorker = 0;
  WorkerThread worker;
  // The recorded entry "box Info: from a worker 0" has no " OFF MAIN" suffix, so this call ran on
  // the main thread. Its 0 is the default flags value.
  worker.Start([&](WorkerThread&) { fromWorker = MessageBox("from a worker", "Info"); });
  worker.WaitFor();
  EXPECT_EQ(fromWorker, IDNO);
  EXPECT_EQ(dialogs->calls, (std::vector<std::string>{"box 确认: Sure? 1", "input Input: Name: x",
                                                      "beep " + std::to_string(MB_SIMPLEBEEP),
                                                      "box Info: from a worker 0"}));

  // Removing the provider returns the same object. After that, MB_YESNO gives the headless IDYES
  // again.
  EXPECT_EQ(SetDialogProvider(nullptr).get(), dialogs);
  EXPECT_EQ(MessageBox("headless again", "caption", MB_YESNO), IDYES);
}

}  // namespace
}  // namespace base
