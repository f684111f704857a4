#include "ipc/ReceivedText.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "platform/tests/TestNames.h"

namespace ipc {
namespace {

struct ShownCase {
  const char* name;
  const char* codePage;
  std::string text;
  std::size_t maxBytes;
  std::string shown;
  friend void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }
};

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {
 protected:
  void SetUp() override {
    previous_ = platform::SystemCodePage();
    ASSERT_TRUE(platform::SetSystemCodePage(GetParam().codePage));
  }
  void TearDown() override { platform::SetSystemCodePage(previous_); }
  std::string previous_;
};

TEST_P(ShownTextTest, KeepsNoControlCharacterAndNoHalfCharacter) {
  EXPECT_EQ(ShownText(GetParam().text, GetParam().maxBytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownTextTest,
    ::testing::Values(
        ShownCase{"Plain", "UTF-8", "PC1", 63, "PC1"},
        ShownCase{"LineBreaks", "UTF-8", "a\r\nb,c\td", 63, "a  b,c d"},
        ShownCase{"TerminalEscape", "UTF-8", "\x1b]0;owned\x07x\x7f", 63, " ]0;owned x "},
        ShownCase{"Nul", "UTF-8", std::string("a\0b", 3), 63, "a b"},
        ShownCase{"CutAtTheBound", "UTF-8", std::string(100, 'x'), 63, std::string(63, 'x')},
        ShownCase{"NoHalfUtf8", "UTF-8", "ab\xE4\xB8\xAD", 4, "ab"},
        ShownCase{"NoHalfGbk", "GBK", "a\xD6\xD0\xCE\xC4", 4, "a\xD6\xD0"},
        // A GBK trail byte may look like ASCII but is never a control character.
        ShownCase{"GbkTrailKept", "GBK", "\x81\x40", 63, "\x81\x40"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace ipc
