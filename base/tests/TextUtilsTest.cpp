/*
 * Tests text helpers: IifStr choosing between two strings, SafeStrCopy copying within a given
 * buffer size, and TrimLeftEx and TrimRightEx trimming one side. It also covers CapitalizeText and
 * MatchWildcard and MatchAnyWildcard, which match '*' and '?' patterns against the whole text.
 */
#include "base/TextUtils.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/tests/TestNames.h"

namespace base {
namespace {

TEST(IifStrTest, ChoosesByCondition) {
  EXPECT_EQ(IifStr(true, "yes", "no"), "yes");
  EXPECT_EQ(IifStr(false, "yes", "no"), "no");
}

TEST(SafeStrCopyTest, NeverWritesPastTheDestination) {
  std::array<char, 8> buffer;
  buffer.fill('#');
  // A size of 4 allows three characters plus the terminator, so "abcdef" becomes "abc" and
  // buffer[4] keeps its '#'. The call returns the destination pointer.
  EXPECT_EQ(SafeStrCopy(buffer.data(), 4, "abcdef"), buffer.data());
  EXPECT_STREQ(buffer.data(), "abc");
  EXPECT_EQ(buffer[4], '#');

  SafeStrCopy(buffer.data(), buffer.size(), "ab");
  EXPECT_STREQ(buffer.data(), "ab");
  // A null source yields an empty string rather than leaving the old contents.
  SafeStrCopy(buffer.data(), buffer.size(), nullptr);
  EXPECT_STREQ(buffer.data(), "");

  buffer[0] = '#';
  // A size of 0 writes nothing, not even a terminator.
  SafeStrCopy(buffer.data(), 0, "abc");
  EXPECT_EQ(buffer[0], '#');
}

TEST(TrimExTest, RemovesControlBlanksOnOneSide) {
  // The explicit length 13 keeps the embedded NULs. Trimming the five leading characters (NUL,
  // tab, CR, LF, space) leaves 8 characters, and the right side mirrors this.
  const std::string text("\0\t\r\n a b \n\r\t\0", 13);
  EXPECT_EQ(TrimLeftEx(text), std::string("a b \n\r\t\0", 8));
  EXPECT_EQ(TrimRightEx(text), std::string("\0\t\r\n a b", 8));
  EXPECT_EQ(TrimLeftEx(" \t"), "");
  // \x01 is not trimmed, so the trimmed set is narrower than all control characters.
  EXPECT_EQ(TrimRightEx("x\x01"), "x\x01");
}

TEST(CapitalizeTextTest, LowersAllThenRaisesTheFirst) {
  EXPECT_EQ(CapitalizeText("hELLO wORLD"), "Hello world");
  EXPECT_EQ(CapitalizeText(""), "");
  EXPECT_EQ(CapitalizeText("\xB2\xE2"), "\xB2\xE2");  // double-byte text stays as it is
}

struct WildcardCase {
  const char* text;
  const char* pattern;
  bool matches;
  friend void PrintTo(const WildcardCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text) << " like "
        << platform::testing::QuotedText(c.pattern);
  }
};

class MatchWildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(MatchWildcardTest, MatchesTheWholeText) {
  EXPECT_EQ(MatchWildcard(GetParam().text, GetParam().pattern), GetParam().matches)
      << GetParam().text << " ~ " << GetParam().pattern;
}

// Matching is case-sensitive ("A*" fails on "abc") and must cover the whole text ("ab" fails on
// "abc"). '?' needs exactly one character. A backslash is an ordinary pattern character, so
// "a\\*b" needs a literal backslash that "a*b" lacks. The last two cases need the final 'b' after
// a run of 'a's under many stars.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchWildcardTest,
    ::testing::Values(WildcardCase{"abc", "abc", true}, WildcardCase{"abc", "A*", false},
                      WildcardCase{"abc", "a*", true}, WildcardCase{"abcd", "*cd", true},
                      WildcardCase{"abab", "*ab", true}, WildcardCase{"abc", "abc*", true},
                      WildcardCase{"abc", "a?c", true}, WildcardCase{"ac", "a?c", false},
                      WildcardCase{"abc", "ab", false}, WildcardCase{"ab", "abc", false},
                      WildcardCase{"", "", true}, WildcardCase{"", "*", true},
                      WildcardCase{"", "?", false}, WildcardCase{"x", "", false},
                      WildcardCase{"a*b", "a\\*b", false},
                      WildcardCase{"mississippi", "m*iss*p?i", true},
                      WildcardCase{"aaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*b", true},
                      WildcardCase{"aaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*b", false}),
    platform::testing::NameBy([](const WildcardCase& c) {
      return std::string(c.text) + " like " + c.pattern;
    }));

TEST(MatchAnyWildcardTest, AnyPatternOrNone) {
  // Patterns are split at the given separator, and any one match is enough.
  EXPECT_TRUE(MatchAnyWildcard("abc", "x*;a?c", ';'));
  EXPECT_FALSE(MatchAnyWildcard("abc", "x*;b*", ';'));
  // An empty pattern list matches any text.
  EXPECT_TRUE(MatchAnyWildcard("anything", "", ';'));
  EXPECT_TRUE(MatchAnyWildcard("", "x;", ';'));  // the empty last pattern matches empty text
}

}  // namespace
}  // namespace base
