/*
 * Tests tokenizer helpers that work with 1-based positions and treat quoted literals as single
 * runs. A literal run is '...' or "..." strings plus #-codes and ^-characters. FetchToken,
 * CountFields, GetField and ExtractField split on a delimiter string outside such runs.
 * SkipLiteral, ScanNumber, ScanFloat and ScanCharSet return the position just after what they
 * recognise, or the start position when nothing fits. MatchParen finds a closing parenthesis, and
 * ParseLiteral turns a literal run into its value.
 */
#include "base/Tokens.h"

#include <gtest/gtest.h>

#include "platform/tests/TestNames.h"

namespace base {
namespace {

struct FetchCase {
  std::string text, delim, token, rest;
  friend void PrintTo(const FetchCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text) << " by "
        << platform::testing::QuotedText(c.delim);
  }
};

class FetchTokenTest : public ::testing::TestWithParam<FetchCase> {};

// FetchToken returns the text before the first delimiter outside literals and removes that token
// and the delimiter from text.
TEST_P(FetchTokenTest, SplitsOutsideLiterals) {
  const FetchCase& c = GetParam();
  std::string text = c.text;
  EXPECT_EQ(FetchToken(text, c.delim), c.token);
  EXPECT_EQ(text, c.rest);
}

// In "'a'#44,b" the #44 belongs to the literal run, so the token is "'a'#44". With an empty
// delimiter the whole text is the token and nothing is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchTokenTest,
    ::testing::Values(FetchCase{"a,b,c", ",", "a", "b,c"}, FetchCase{"abc", ",", "abc", ""},
                      FetchCase{"'x,y',z", ",", "'x,y'", "z"},
                      FetchCase{"\"x,y\",z", ",", "\"x,y\"", "z"},
                      FetchCase{"'x,y,z", ",", "'x,y,z", ""},  // an open quote runs to the end
                      FetchCase{"'a'#44,b", ",", "'a'#44", "b"}, FetchCase{",a", ",", "", "a"},
                      FetchCase{"a,", ",", "a", ""}, FetchCase{"", ",", "", ""},
                      FetchCase{"12:30:05", ":", "12", "30:05"}, FetchCase{"a::b", "::", "a", "b"},
                      FetchCase{"a,b", "", "a,b", ""}),
    platform::testing::NameBy([](const FetchCase& c) {
      return c.text + " by " + c.delim;
    }));  // an empty delimiter never matches

TEST(PosOutsideLiteralsTest, SkipsQuotedDelimitersAndStartsWhereAsked) {
  // The comma at position 2 is found from 1. From 3 the quoted run 'b,c' (positions 3 to 7) is
  // skipped, so the result is 8.
  EXPECT_EQ(PosOutsideLiterals("a,'b,c',d", ",", 1), 2);
  EXPECT_EQ(PosOutsideLiterals("a,'b,c',d", ",", 3), 8);
  // When nothing is found the result is length + 1, here 4. A start beyond the end comes back
  // unchanged, here 9.
  EXPECT_EQ(PosOutsideLiterals("abc", ",", 1), 4);
  EXPECT_EQ(PosOutsideLiterals("abc", ",", 9), 9);
}

struct ScanCase {
  std::string text;
  int pos, expected;
  friend void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text) << " from " << c.pos;
  }
};

class SkipLiteralTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(SkipLiteralTest, ReturnsPositionAfterTheRun) {
  EXPECT_EQ(SkipLiteral(GetParam().text, GetParam().pos), GetParam().expected);
}

// A run of quoted strings, #-codes and ^-characters is skipped as one. In the third case the run
// is 17 characters long, so 18 points at the trailing x. An unclosed quote ends at length + 1.
// "#x", "^1" and a start that is not on a literal all return the start.
INSTANTIATE_TEST_SUITE_P(Cases, SkipLiteralTest,
                         ::testing::Values(ScanCase{"'ab'+x", 1, 5}, ScanCase{"'ab", 1, 4},
                                           ScanCase{"'a'\"b\"#13#$0A^M^_x", 1, 18},
                                           ScanCase{"#x", 1, 1}, ScanCase{"^1", 1, 1},
                                           ScanCase{"x'a'", 2, 5}, ScanCase{"abc", 1, 1}),
                         platform::testing::NameBy([](const ScanCase& c) {
                           return c.text + " from " + std::to_string(c.pos);
                         }));

class ScanNumberTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanNumberTest, ReturnsPositionAfterTheDigits) {
  EXPECT_EQ(ScanNumber(GetParam().text, GetParam().pos), GetParam().expected);
}

// A sign alone returns the start. Both "$" and "0x" introduce hex digits: "$1Fg" stops at g (4)
// and "0x1f;" stops at ';' (5).
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanNumberTest,
    ::testing::Values(ScanCase{"123x", 1, 4}, ScanCase{"-12", 1, 4}, ScanCase{"+", 1, 1},
                      ScanCase{"-x", 1, 1}, ScanCase{"$1Fg", 1, 4}, ScanCase{"0x1f;", 1, 5},
                      ScanCase{"0X", 1, 2},  // too short for a prefix: the 0 alone
                      ScanCase{"0xg", 1, 1}, ScanCase{"$", 1, 1}, ScanCase{"ab12", 3, 5},
                      ScanCase{"x", 1, 1}),
    platform::testing::NameBy([](const ScanCase& c) {
      return c.text + " from " + std::to_string(c.pos);
    }));

class ScanFloatTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanFloatTest, ReturnsPositionAfterTheNumber) {
  EXPECT_EQ(ScanFloat(GetParam().text, GetParam().pos), GetParam().expected);
}

// "2ex" returns 2 because an exponent without digits is not taken. A trailing dot, as in "1.", is
// part of the number.
INSTANTIATE_TEST_SUITE_P(Cases, ScanFloatTest,
                         ::testing::Values(ScanCase{"12+", 1, 3}, ScanCase{"1.5)", 1, 4},
                                           ScanCase{".5", 1, 3}, ScanCase{"2e-3*", 1, 5},
                                           ScanCase{"2E+10", 1, 6}, ScanCase{"2ex", 1, 2},
                                           ScanCase{"1.", 1, 3}, ScanCase{".x", 1, 1},
                                           ScanCase{"x1", 1, 1}),
                         platform::testing::NameBy([](const ScanCase& c) {
                           return c.text + " from " + std::to_string(c.pos);
                         }));

TEST(ScanCharSetTest, FirstAndFollowingSetsDiffer) {
  const TCharSet first("A-Za-z_");
  const TCharSet rest("A-Za-z_0-9");
  // The first character must be in first and later ones in rest. Scanning "ab_1+c" stops at '+',
  // position 5. A digit at the start fails at once and returns 1.
  EXPECT_EQ(ScanCharSet("ab_1+c", 1, first, rest), 5);
  EXPECT_EQ(ScanCharSet("1ab", 1, first, rest), 1);
  EXPECT_EQ(ScanCharSet("x", 1, first, rest), 2);
  // A start past the end is returned unchanged.
  EXPECT_EQ(ScanCharSet("x", 5, first, rest), 5);
  // A leading '-' is a literal member, not a range.
  EXPECT_TRUE(TCharSet("-a").Contains('-'));
}

struct FieldCase {
  std::string text, delim;
  int count;
  friend void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text) << " by "
        << platform::testing::QuotedText(c.delim);
  }
};

class CountFieldsTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CountFieldsTest, CountsFieldsOutsideLiterals) {
  EXPECT_EQ(CountFields(GetParam().text, GetParam().delim), GetParam().count);
}

// A trailing empty field is not counted ("a," is 1, "a,," is 2), but a leading one is (",a" is 2).
// Empty text has no fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountFieldsTest,
    ::testing::Values(FieldCase{"a,b", ",", 2}, FieldCase{"a,", ",", 1}, FieldCase{"", ",", 0},
                      FieldCase{"a,b,c", ",", 3}, FieldCase{"abc", ",", 1}, FieldCase{",a", ",", 2},
                      FieldCase{"a,,", ",", 2}, FieldCase{"a,'b,c',d", ",", 3},
                      FieldCase{"a::b::", "::", 2}, FieldCase{"", "::", 0}),
    platform::testing::NameBy([](const FieldCase& c) { return c.text + " by " + c.delim; }));

TEST(GetFieldTest, NumbersFieldsFromZero) {
  // Fields are numbered from 0 and quoted delimiters are skipped. An index past the end or below 0
  // gives "".
  EXPECT_EQ(GetField("a,'b,c',d", ",", 1), "'b,c'");
  EXPECT_EQ(GetField("a,'b,c',d", ",", 2), "d");
  EXPECT_EQ(GetField("a,,c", ",", 1), "");
  EXPECT_EQ(GetField("a,b", ",", 2), "");
  EXPECT_EQ(GetField("a,b", ",", -1), "");
}

struct ExtractCase {
  std::string text;
  int n;
  std::string field, rest;
  friend void PrintTo(const ExtractCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text) << " field " << c.n;
  }
};

class ExtractFieldTest : public ::testing::TestWithParam<ExtractCase> {};

// Removing a middle field takes the delimiter after it ("a,b,c" minus field 1 is "a,c"). The last
// field takes the delimiter before it, leaving "a,b". An index past the end leaves text unchanged.
TEST_P(ExtractFieldTest, RemovesFieldAndOneDelimiter) {
  const ExtractCase& c = GetParam();
  std::string text = c.text;
  EXPECT_EQ(ExtractField(text, ",", c.n), c.field);
  EXPECT_EQ(text, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFieldTest,
    ::testing::Values(ExtractCase{"a,b,c", 0, "a", "b,c"}, ExtractCase{"a,b,c", 1, "b", "a,c"},
                      ExtractCase{"a,b,c", 2, "c", "a,b"}, ExtractCase{"a,b,c", 3, "", "a,b,c"},
                      ExtractCase{"abc", 0, "abc", ""}, ExtractCase{"'x,y',z", 0, "'x,y'", "z"}),
    platform::testing::NameBy([](const ExtractCase& c) {
      return c.text + " field " + std::to_string(c.n);
    }));

TEST(MatchParenTest, FindsTheMatchingParenthesisOutsideLiterals) {
  // pos is the 1-based position of '('. The ')' inside quotes (position 10) is ignored, the match
  // is at 12, and pos ends just after it at 13.
  int pos = 2;
  EXPECT_TRUE(MatchParen("f(a,(b),')')+1", pos));
  EXPECT_EQ(pos, 13);
  pos = 1;
  // Without a match the result is false and pos ends at length + 1, here 5.
  EXPECT_FALSE(MatchParen("((a)", pos));
  EXPECT_EQ(pos, 5);
  pos = 1;
  // When pos is not on '(' the result is false and pos is not moved.
  EXPECT_FALSE(MatchParen("a()", pos));
  EXPECT_EQ(pos, 1);
}

struct LiteralCase {
  std::string text, value, rest;
  friend void PrintTo(const LiteralCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class ParseLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(ParseLiteralTest, ValueAndRest) {
  const LiteralCase& c = GetParam();
  std::string text = c.text;
  EXPECT_EQ(ParseLiteral(text), c.value);
  EXPECT_EQ(text, c.rest);
}

// A doubled quote inside a literal gives one quote, and adjacent strings and codes join into one
// value. An unclosed quote runs to the end. Text that does not start with a literal yields "" and
// stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseLiteralTest,
    ::testing::Values(LiteralCase{"'abc'+1", "abc", "+1"}, LiteralCase{"'it''s'", "it's", ""},
                      LiteralCase{"\"say \"\"hi\"\"\"", "say \"hi\"", ""},
                      LiteralCase{"'a'#13#$0A'b'", "a\r\nb", ""},
                      LiteralCase{"#0x41^a^_", std::string("A\x01\x1F"), ""},
                      LiteralCase{"'open", "open", ""}, LiteralCase{"''", "", ""},
                      LiteralCase{"x'a'", "", "x'a'"}, LiteralCase{"#x", "", "#x"}),
    platform::testing::NameBy([](const LiteralCase& c) { return c.text; }));

}  // namespace
}  // namespace base
