/*
 * Tests the process-wide code page and the conversions between it, UTF-8 and UTF-16, then the
 * helpers that measure one character and cut text only between whole characters. The code page is
 * global state, so each test that changes it uses CodePageScope, which sets UTF-8 back when the
 * test ends. Parameterized suites feed CharByteCount and WholeCharPrefix tables of code page,
 * text, position and expected byte count. The last tests check that converting only the UTF-16
 * start chosen by Utf16PrefixFor and then cutting gives the same bytes as converting and cutting
 * the whole text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/CodePage.h"
#include "platform/tests/TestNames.h"

namespace platform {
namespace {

// Scoped guard for the global code page: the destructor puts UTF-8 back even when an expectation
// fails, so later tests never inherit another page. The result of that reset is ignored.
class CodePageScope {
 public:
  // EXPECT rather than ASSERT, because a constructor cannot return early; a refused name records a
  // failure and the test runs on under the previous page.
  explicit CodePageScope(const char* name) { EXPECT_TRUE(SetSystemCodePage(name)); }
  ~CodePageScope() { SetSystemCodePage("UTF-8"); }
};

const std::string kGbkChinese = "\xD6\xD0\xCE\xC4";  // 中文
const std::string kUtf8Chinese = "中文";

TEST(CodePage, FollowsTheLocaleAndTakesUtf8ForTheCLocale) {
  // The value is copied into a std::string because setenv may invalidate the pointer getenv
  // returned.
  const char* saved = std::getenv("LC_ALL");
  const std::string restore = saved ? saved : "";
  setenv("LC_ALL", "C", 1);
  // The test expects an empty name to take the page from the locale, and UTF-8 rather than ASCII
  // under the C locale.
  EXPECT_TRUE(SetSystemCodePage(""));
  EXPECT_EQ(SystemCodePage(), "UTF-8");
  if (saved) {
    setenv("LC_ALL", restore.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  // There is no CodePageScope here, so the page is reset by hand after LC_ALL is restored.
  SetSystemCodePage("UTF-8");
}

TEST(CodePage, RefusesUnknownNamesAndKeepsTheCurrentOne) {
  CodePageScope gbk("GBK");
  EXPECT_FALSE(SetSystemCodePage("NO-SUCH-CHARSET"));
  // The refused name must leave GBK in force, not fall back to a default.
  EXPECT_EQ(SystemCodePage(), "GBK");
}

TEST(CodePage, GbkTextRoundTripsThroughUtf8AndUtf16) {
  CodePageScope gbk("GBK");
  EXPECT_EQ(ToUtf8(kGbkChinese), kUtf8Chinese);
  EXPECT_EQ(FromUtf8(kUtf8Chinese), kGbkChinese);
  EXPECT_EQ(ToUtf16(kGbkChinese), u"中文");
  EXPECT_EQ(FromUtf16(u"中文"), kGbkChinese);
}

// One bad UTF-8 input per case. PrintTo lets gtest name a failing case by its name field instead
// of dumping bytes.
struct FailureCase {
  const char* name;
  std::string utf8;
  std::string replaced;  // in GBK
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class UnmappableTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UnmappableTest, FailsOrReplacesEachBadCharacterOnce) {
  CodePageScope gbk("GBK");
  const FailureCase& c = GetParam();
  // Without a mode the whole conversion fails; with Replace, each bad sequence becomes exactly one
  // "?", never one per byte.
  EXPECT_EQ(FromUtf8(c.utf8), std::nullopt);
  EXPECT_EQ(FromUtf8(c.utf8, Unmappable::Replace), c.replaced);
}

// The literals are split because a hex escape takes every hex digit after it: "\x80b" would be a
// single escape, since b is a hex digit. The cases are a four-byte character GBK lacks, a lone
// continuation byte, and a three-byte sequence missing its last byte.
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
                         testing::CaseName());

TEST(CodePage, InvalidLocalBytesFailOrBecomeQuestionMarks) {
  CodePageScope gbk("GBK");
  // The test expects 0xFF to be no valid GBK byte, so the conversion fails unless Replace is
  // given.
  EXPECT_EQ(ToUtf8("a\xFF"), std::nullopt);
  EXPECT_EQ(ToUtf8("a\xFF"
                   "b",
                   Unmappable::Replace),
            "a?b");
  // An invalid byte at the very end is also replaced, not dropped.
  EXPECT_EQ(ToUtf16("a\xFF", Unmappable::Replace), u"a?");
}

TEST(CodePage, UnicodeFormsConvertWithoutTheCodePage) {
  CodePageScope gbk("GBK");
  // These run under GBK to show the Unicode-to-Unicode conversions ignore the code page. The emoji
  // takes four UTF-8 bytes and a surrogate pair in UTF-16.
  EXPECT_EQ(Utf8ToUtf16("a\xF0\x9F\x98\x80"), u"a\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), std::nullopt);  // lone surrogate
  // A lone surrogate between x and y counts as one bad character, so one "?".
  EXPECT_EQ(Utf16ToUtf8(u"x" + std::u16string(1, u'\xD800') + u"y", Unmappable::Replace), "x?y");
}

TEST(CodePage, EmptyTextConverts) {
  // No scope: this runs under whatever page is current, UTF-8 unless a test failed to reset it.
  EXPECT_EQ(ToUtf8(""), "");
  EXPECT_EQ(FromUtf16(u""), "");
}

// index is a byte offset into text; bytes is the expected length of the character starting there,
// and 0 when index is at or past the end.
struct CharCase {
  const char* code_page;
  std::string text;
  std::size_t index;
  std::size_t bytes;
};

// gtest finds this PrintTo through argument-dependent lookup and uses it to name failing cases.
void PrintTo(const CharCase& c, std::ostream* out) {
  *out << c.code_page << " index " << c.index << " of " << c.text.size() << " bytes";
}

class CharByteCountTest : public ::testing::TestWithParam<CharCase> {};

TEST_P(CharByteCountTest, FollowsTheCodePagesByteRule) {
  const CharCase& c = GetParam();
  // The scope is opened per case, because CharByteCount reads the global page.
  CodePageScope code_page(c.code_page);
  EXPECT_EQ(CharByteCount(c.text, c.index), c.bytes);
}

// Worked rules: a GBK lead byte counts 2 only with a valid trail after it, otherwise 1; the
// GB18030 four-byte form counts 4 there but 1 under GBK; a UTF-8 index inside a character lands on
// a continuation byte and counts 1; overlong and surrogate encodings count 1; a single-byte page
// always gives 1.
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

// limit is the byte budget; kept is how many leading bytes the cut keeps.
struct CutCase {
  const char* code_page;
  std::string text;
  std::size_t limit;
  std::size_t kept;  // bytes
};

void PrintTo(const CutCase& c, std::ostream* out) {
  *out << c.code_page << " limit " << c.limit << " of " << c.text.size() << " bytes";
}

class WholeCharPrefixTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(WholeCharPrefixTest, KeepsTheWholeCharactersThatFit) {
  const CutCase& c = GetParam();
  CodePageScope code_page(c.code_page);
  const std::string_view kept = WholeCharPrefix(c.text, c.limit);
  // The result must be a view starting at the text's own data, not a copy.
  EXPECT_EQ(kept.data(), c.text.data());
  EXPECT_EQ(kept.size(), c.kept);
}

const std::string kE9 = "\xC3\xA9";            // é, two bytes in UTF-8
const std::string kZhong = "\xE4\xB8\xAD";     // 中, three bytes in UTF-8
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, four bytes in UTF-8

// Worked cuts: "a" plus the three-byte character with limit 3 keeps 1, since that character would
// end at byte 4; two three-byte characters with limit 5 keep 3. Invalid UTF-8 bytes count one
// each, so limit 2 keeps 2. GB2312 with limit 1 keeps 0 because the first pair needs 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeCharPrefixTest,
    ::testing::Values(CutCase{"UTF-8", "abcdef", 3, 3},  // ASCII
                      CutCase{"UTF-8", "ab", 10, 2},     // shorter than the limit
                      CutCase{"UTF-8", "abc", 3, 3},     // exactly the limit
                      CutCase{"UTF-8", "abc", 0, 0},     // no room
                      CutCase{"UTF-8", "", 0, 0}, CutCase{"UTF-8", "", 5, 0},
                      CutCase{"UTF-8", "a" + kE9, 2, 1},  // 2-byte at the limit
                      CutCase{"UTF-8", "a" + kE9 + "b", 3, 3},
                      CutCase{"UTF-8", "a" + kZhong, 2, 1},  // 3-byte, one byte in
                      CutCase{"UTF-8", "a" + kZhong, 3, 1},  // 3-byte, two bytes in
                      CutCase{"UTF-8", "a" + kZhong + "b", 4, 4},
                      CutCase{"UTF-8", kZhong + kZhong, 5, 3},
                      CutCase{"UTF-8", "a" + kGrin + "b", 4, 1},  // 4-byte, three bytes in
                      CutCase{"UTF-8", "a" + kGrin + "b", 5, 5},
                      CutCase{"UTF-8", "\xFF\xFE\xFD\xFC", 2, 2},   // invalid: byte by byte
                      CutCase{"UTF-8", "a\xE4\xB8x", 2, 2},         // broken sequence
                      CutCase{"UTF-8", "\x80\x80" + kZhong, 4, 2},  // stray continuations
                      CutCase{"GBK", "a\xD6\xD0", 2, 1},            // pair at the limit
                      CutCase{"GBK",
                              "a\xD6\xD0"
                              "b",
                              3, 3},
                      CutCase{"GBK", "\xD6\xD0\xCE\xC4", 3, 2},
                      CutCase{"GBK", "\x81\x40\x81\x40", 3, 2},  // trail byte "@"
                      CutCase{"GBK", "a\xD6\x7F\xD6", 3, 3},     // 0x7F is no trail
                      CutCase{"GB2312", "\xD6\xD0\xCE\xC4", 1, 0},
                      CutCase{"CP936", "\xD6\xD0\xCE\xC4", 2, 2},
                      CutCase{"GB18030", "a\x81\x30\x81\x30", 4, 1},  // four-byte form
                      CutCase{"GB18030",
                              "a\x81\x30\x81\x30"
                              "b",
                              5, 5},
                      CutCase{"GB18030", "\xD6\xD0\xCE\xC4", 3, 2},
                      CutCase{"ISO-8859-1", "\xD6\xD0\xCE", 2, 2}));  // single-byte

// Received texts may be of any length; the cut depends only on their start.
TEST(WholeCharPrefix, CutsA16MiBTextAtItsStart) {
  // kept is the largest whole multiple of the character's size within 63: 21×3=63, 15×4=60,
  // 31×2=62, 63×1=63.
  struct Case {
    const char* code_page;
    std::string character;
    std::size_t kept;
  };
  for (const Case& c : {Case{"UTF-8", kZhong, 63}, Case{"UTF-8", kGrin, 60},
                        Case{"GBK", "\xD6\xD0", 62}, Case{"ISO-8859-1", "\xE9", 63}}) {
    CodePageScope code_page(c.code_page);
    std::string text;
    // 2^24 is no multiple of 3, so the last append overshoots; the extra character's size in the
    // reserve covers it.
    text.reserve((std::size_t{1} << 24) + c.character.size());
    while (text.size() < (std::size_t{1} << 24))
      text += c.character;
    EXPECT_EQ(WholeCharPrefix(text, 63).size(), c.kept) << c.code_page;
  }
}

TEST(Utf16PrefixFor, KeepsMoreThanFitsAndNeverHalfAPair) {
  const std::u16string ascii(1000, u'a');
  // The expected sizes fit 2 × (limit + 1): 128 for 63 and 2 for 0, more units than the limit.
  EXPECT_EQ(Utf16PrefixFor(ascii, 63).size(), 128u);
  EXPECT_EQ(Utf16PrefixFor(ascii, 0).size(), 2u);
  // Text shorter than the prefix comes back whole.
  EXPECT_EQ(Utf16PrefixFor(u"short", 63), u"short");
  std::u16string pairs;
  for (int i = 0; i < 100; ++i)
    pairs += u"\U0001F600";
  // 128 units is exactly 64 pairs, so no pair is split.
  EXPECT_EQ(Utf16PrefixFor(pairs, 63).size(), 128u);
  // With the leading "a", a 128-unit cut would end after the high half of a pair; the prefix grows
  // by one unit instead.
  EXPECT_EQ(Utf16PrefixFor(u"a" + pairs, 63).size(), 129u);  // unit 128 ends a pair
}

// Converting only the start and cutting it gives what cutting the whole conversion gives,
// also where characters become "?" or take one, two, three or four bytes.
TEST(Utf16PrefixFor, ItsConversionCutsLikeTheWholeText) {
  // Each repeat mixes characters of one to four UTF-8 bytes, one a surrogate pair in UTF-16, some
  // missing from the narrower pages and so replaced.
  std::u16string mixed;
  for (int i = 0; i < 40; ++i)
    mixed += u"a\u00E9\u4E2D\U0001F600\u20AC";
  for (const char* code_page : {"UTF-8", "GBK", "GB18030", "ISO-8859-1"}) {
    CodePageScope scope(code_page);
    for (std::size_t limit = 0; limit < 100; ++limit) {
      // Starting from offsets 0 to 4 puts each kind of character at the cut position.
      for (std::size_t from = 0; from < 5; ++from) {
        const std::u16string_view text = std::u16string_view(mixed).substr(from);
        // value() throws if Replace still failed, which fails the test.
        const std::string all = FromUtf16(text, Unmappable::Replace).value();
        const std::string start =
            FromUtf16(Utf16PrefixFor(text, limit), Unmappable::Replace).value();
        // ASSERT stops at the first mismatch rather than reporting thousands.
        ASSERT_EQ(WholeCharPrefix(start, limit), WholeCharPrefix(all, limit))
            << code_page << " limit " << limit << " from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace platform
