// The program's own Chinese texts (date names, messages, captions) are written in the
// source as UTF-8; under a GBK system code page they must come out in GBK like every
// other text, or a Chinese desktop shows them garbled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Dialogs.h"
#include "base/Exceptions.h"
#include "base/FormatDateTime.h"
#include "base/Numbers.h"
#include "base/Prompts.h"
#include "platform/CodePage.h"

namespace base {
namespace {

class CodePageTextsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::SetSystemCodePage(GetParam())); }
  void TearDown() override { platform::SetSystemCodePage(""); }
  // The text in the code page under test.
  static std::string Local(const char* utf8) {
    return platform::FromUtf8(utf8).value_or("(not in the code page)");
  }
};

TEST_P(CodePageTextsTest, StartupDateSettingsFormatInTheCodePage) {
  TFormatSettings settings;
  settings.LongTimeFormat = "hh:nn:ss";
  InstallStartupDateSettings(settings);
  const TDateTime morning = EncodeDateTime(2003, 12, 5, 5, 6, 7, 0);
  const TDateTime evening = EncodeDateTime(2003, 12, 5, 17, 6, 7, 0);
  EXPECT_EQ(FormatDateTime("dddddd", morning, settings), Local("2003年12月5日"));
  EXPECT_EQ(FormatDateTime("mmmm dddd ampm", morning, settings), Local("十二月 星期五 上午"));
  EXPECT_EQ(FormatDateTime("mmmm dddd ampm", evening, settings), Local("十二月 星期五 下午"));
  EXPECT_EQ(FormatDateTime("mmmm", EncodeDate(2003, 1, 1), settings), Local("元月"));
}

// In GBK a character's second byte can be an ASCII letter: "乨" is 81 64 ("d") and
// "侻" is 82 4D ("M"). They are text, never tokens.
TEST_P(CodePageTextsTest, FormatTokensAreNeverTakenFromInsideACharacter) {
  TFormatSettings settings;
  const TDateTime day = EncodeDate(2003, 12, 5);
  EXPECT_EQ(FormatDateTime(Local("yyyy乨侻mm"), day, settings), Local("2003乨侻12"));
}

TEST_P(CodePageTextsTest, DivisionErrorsSpeakTheCodePage) {
  try {
    IntDivChecked(7, 0);
    ADD_FAILURE() << "no error";
  } catch (const EDivByZero& e) {
    EXPECT_EQ(e.Message(), Local("被0除iDiv(7,0)"));
  }
  try {
    FloatDivChecked(7, 1e-20L);
    ADD_FAILURE() << "no error";
  } catch (const EZeroDivide& e) {
    EXPECT_EQ(e.Message(), Local("被0除fDiv(7.00,0.00)"));
  }
  try {
    FloatDivChecked(1e4930L, 1e-10L);
    ADD_FAILURE() << "no error";
  } catch (const EOverflow& e) {
    EXPECT_EQ(e.Message().substr(0, Local("浮点数上溢fDiv(").size()), Local("浮点数上溢fDiv("));
  }
}

class CaptionRecorder : public DialogProvider {
 public:
  explicit CaptionRecorder(std::vector<std::string>& captions) : captions_(captions) {}
  int MessageBox(const std::string&, const std::string& caption, unsigned) override {
    captions_.push_back(caption);
    return IDOK;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  void MessageBeep(unsigned) override {}

 private:
  std::vector<std::string>& captions_;
};

TEST_P(CodePageTextsTest, ConfirmBoxCaptionIsInTheCodePage) {
  std::vector<std::string> captions;
  SetDialogProvider(std::make_unique<CaptionRecorder>(captions));
  EXPECT_TRUE(Confirm("x"));
  SetDialogProvider(nullptr);
  EXPECT_EQ(captions, std::vector<std::string>{Local("确认")});
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageTextsTest, ::testing::Values("GBK", "UTF-8"),
                         [](const auto& info) { return info.index == 0 ? "GBK" : "UTF8"; });

}  // namespace
}  // namespace base
