#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/CodePage.h"

namespace platform {
namespace {

class CodePageScope {
 public:
  explicit CodePageScope(const char* name) { EXPECT_TRUE(SetSystemCodePage(name)); }
  ~CodePageScope() { SetSystemCodePage("UTF-8"); }
};

const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";  // 中文
const std::string kUtf8Chinese = "中文";

TEST(CodePage, FollowsTheLocaleAndTakesUtf8ForTheCLocale) {
  const char* saved = std::getenv("LC_ALL");
  const std::string restore = saved ? saved : "";
  setenv("LC_ALL", "C", 1);
  EXPECT_TRUE(SetSystemCodePage(""));
  EXPECT_EQ(SystemCodePage(), "UTF-8");
  if (saved) {
    setenv("LC_ALL", restore.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  SetSystemCodePage("UTF-8");
}

TEST(CodePage, RefusesUnknownNamesAndKeepsTheCurrentOne) {
  CodePageScope gbk("GBK");
  EXPECT_FALSE(SetSystemCodePage("NO-SUCH-CHARSET"));
  EXPECT_EQ(SystemCodePage(), "GBK");
}

TEST(CodePage, GbkTextRoundTripsThroughUtf8AndUtf16) {
  CodePageScope gbk("GBK");
  EXPECT_EQ(ToUtf8(kGbkChinese), kUtf8Chinese);
  EXPECT_EQ(FromUtf8(kUtf8Chinese), kGbkChinese);
  EXPECT_EQ(ToUtf16(kGbkChinese), u"中文");
  EXPECT_EQ(FromUtf16(u"中文"), kGbkChinese);
}

struct FailureCase {
  const char* name;
  std::string utf8;
  std::string replaced;  // in GBK
};

class UnmappableTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UnmappableTest, FailsOrReplacesEachBadCharacterOnce) {
  CodePageScope gbk("GBK");
  const FailureCase& c = GetParam();
  EXPECT_EQ(FromUtf8(c.utf8), std::nullopt);
  EXPECT_EQ(FromUtf8(c.utf8, Unmappable::Replace), c.replaced);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnmappableTest,
                         ::testing::Values(FailureCase{"NotInGbk",
                                                       "a\xF0\x9F\x98\x80"
                                                       "b",
                                                       "a?b"},
                                           FailureCase{"StrayContinuation",
                                                       "a\x80"
                                                       "b",
                                                       "a?b"},
                                           FailureCase{"CutAtTheEnd", "a\xE4\xB8", "a?"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, InvalidLocalBytesFailOrBecomeQuestionMarks) {
  CodePageScope gbk("GBK");
  EXPECT_EQ(ToUtf8("a\xFF"), std::nullopt);
  EXPECT_EQ(ToUtf8("a\xFF"
                   "b",
                   Unmappable::Replace),
            "a?b");
  EXPECT_EQ(ToUtf16("a\xFF", Unmappable::Replace), u"a?");
}

TEST(CodePage, UnicodeFormsConvertWithoutTheCodePage) {
  CodePageScope gbk("GBK");
  EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80"), u"a\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), std::nullopt);  // lone surrogate
  EXPECT_EQ(Utf16ToUtf8(u"x" + std::u16string(1, u'\xD800') + u"y", Unmappable::Replace), "x?y");
}

TEST(CodePage, EmptyTextConverts) {
  EXPECT_EQ(ToUtf8(""), "");
  EXPECT_EQ(FromUtf16(u""), "");
}

struct CharCase {
  const char* code_page;
  std::string text;
  std::size_t index;
  std::size_t bytes;
};

void PrintTo(const CharCase& c, std::ostream* out) {
  *out << c.code_page << " index " << c.index << " of " << c.text.size() << " bytes";
}

class CharByteCountTest : public ::testing::TestWithParam<CharCase> {};

TEST_P(CharByteCountTest, FollowsTheCodePagesByteRule) {
  const CharCase& c = GetParam();
  CodePageScope code_page(c.code_page);
  EXPECT_EQ(CharByteCount(c.text, c.index), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharByteCountTest,
                         ::testing::Values(CharCase{"GBK", "a\xD6\xD0", 1, 2},
                                           CharCase{"GBK", "\x81\x40", 0, 2},  // GBK/3 area
                                           CharCase{"GBK", "\xD6\x7F", 0, 1},  // 0x7F is no trail
                                           CharCase{"GBK", "\xD6", 0, 1},      // cut short
                                           CharCase{"GBK", "ab", 2, 0},        // past the end
                                           CharCase{"GB18030", "\x81\x30\x81\x30", 0, 4},
                                           CharCase{"GBK", "\x81\x30\x81\x30", 0, 1},
                                           CharCase{"UTF-8", "中", 0, 3},
                                           CharCase{"UTF-8", "中", 1, 1},
                                           CharCase{"UTF-8", "\xF0\x9F\x98\x80", 0, 4},
                                           CharCase{"UTF-8", "\xC0\x80", 0, 1},      // overlong
                                           CharCase{"UTF-8", "\xED\xA0\x80", 0, 1},  // surrogate
                                           CharCase{"ISO-8859-1", "\xD6\xD0", 0, 1}));

}  // namespace
}  // namespace platform
