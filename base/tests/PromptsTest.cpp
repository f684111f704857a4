/*
 * Tests the prompt helpers by installing a RecordingDialogs provider that records every message
 * box and beep and returns a fixed answer. The tests then compare the recorded text, caption,
 * flags and beep types. TearDown resets the provider to null, and the last test shows that a null
 * provider is the headless mode, which gives default answers.
 */
#include "base/Prompts.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Dialogs.h"

namespace base {
namespace {

struct Shown {
  std::string text, caption;
  unsigned flags;
};

// Holds references to the fixture's vectors. This is sound only because the fixture's TearDown
// drops the provider while those vectors still exist. InputQuery always refuses.
class RecordingDialogs : public DialogProvider {
 public:
  RecordingDialogs(std::vector<Shown>& shown, std::vector<unsigned>& beeps, int answer)
      : shown_(shown), beeps_(beeps), answer_(answer) {}
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    shown_.push_back({text, caption, flags});
    return answer_;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  void MessageBeep(unsigned type) override { beeps_.push_back(type); }

 private:
  std::vector<Shown>& shown_;
  std::vector<unsigned>& beeps_;
  int answer_;
};

class PromptsTest : public ::testing::Test {
 protected:
  // Replaces the provider. Calling it again within a test changes only the answer, because the new
  // provider records into the same vectors.
  void Answer(int answer) {
    SetDialogProvider(std::make_unique<RecordingDialogs>(shown, beeps, answer));
  }
  void TearDown() override { SetDialogProvider(nullptr); }
  std::vector<Shown> shown;
  std::vector<unsigned> beeps;
};

TEST_F(PromptsTest, ErrorBoxBeepsAndShowsAStopBox) {
  Answer(IDOK);
  EXPECT_EQ(ErrorBox("Title", "Broken"), IDOK);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Title");
  EXPECT_EQ(shown[0].text, "Broken");
  EXPECT_EQ(shown[0].flags, 16u);
  EXPECT_EQ(beeps, std::vector<unsigned>{64});
}

TEST_F(PromptsTest, ConfirmAsksWithAQuestionMark) {
  Answer(IDCANCEL);
  EXPECT_FALSE(Confirm("Delete"));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Delete?");
  EXPECT_EQ(shown[0].caption, "确认");
  EXPECT_EQ(shown[0].flags, 1u);
  EXPECT_EQ(beeps, std::vector<unsigned>{32});
  Answer(IDOK);
  EXPECT_TRUE(Confirm("Delete"));
}

// With no provider nothing is shown: Confirm yields true and ErrorBox yields IDOK.
TEST_F(PromptsTest, HeadlessGivesTheDefaultAnswer) {
  SetDialogProvider(nullptr);
  EXPECT_TRUE(Confirm("Go on"));
  EXPECT_EQ(ErrorBox("c", "t"), IDOK);
}

}  // namespace
}  // namespace base
