/*
 * Tests how a TExpression constant converts its value between its own data type and the integer,
 * real, Boolean, char, string and date-time getters and setters, along with formatting, memoised
 * evaluation and cloning. Constant builds a node whose type is fixed first, so each setter
 * converts into that type and each getter converts out of it. Table-driven suites cover the
 * conversions, and a few tests use EngineTest for variables and the translator.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "exp/tests/EngineFixture.h"
#include "platform/tests/TestNames.h"

namespace expr::testing {
namespace {

TExpressionPtr Constant(TExpDataType type) {
  auto node = std::make_unique<TExpression>();
  // The type is set before any value, since setters convert into the node's current type.
  node->SetDataType(type);
  return node;
}

// 2002-03-04 05:06:07 as days since 1899-12-30.
constexpr double kSampleDateTime = 37319 + (5 * 3600 + 6 * 60 + 7) / 86400.0;

struct GetterCase {
  const char* name;
  TExpDataType type;
  std::string text;  // stored with SetAsString, or "" for the node's default value
  std::int32_t asInteger;
  long double asReal;
  bool asBoolean;
  char asChar;
  friend void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.name; }
};

class GetterTest : public ::testing::TestWithParam<GetterCase> {};

TEST_P(GetterTest, ConvertsFromOwnType) {
  const GetterCase& c = GetParam();
  TExpressionPtr node = Constant(c.type);
  // An empty text leaves the type's default value, which the EmptyString and Undetermined cases
  // rely on.
  if (!c.text.empty())
    node->SetAsString(c.text);
  EXPECT_EQ(node->AsInteger(), c.asInteger);
  // Compared as doubles, so the long double expectations need only match to double precision.
  EXPECT_DOUBLE_EQ(static_cast<double>(node->AsReal()), static_cast<double>(c.asReal));
  EXPECT_EQ(node->AsBoolean(), c.asBoolean);
  EXPECT_EQ(node->AsChar(), c.asChar);
}

// Real to integer rounds half to even: 2.5 gives 2 and 3.5 gives 4. AsChar keeps the low byte, so
// -1 gives 0xFF. Strings read 0x or $ hex as integers but give 0 for a decimal real, while AsReal
// reads 2.25 but not hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetterTest,
    ::testing::Values(GetterCase{"IntegerMinusOne", edtInteger, "-1", -1, -1, false, '\xff'},
                      GetterCase{"IntegerOne", edtInteger, "1", 1, 1, true, '\x01'},
                      GetterCase{"RealHalfRoundsToEven", edtReal, "2.5", 2, 2.5, true, '\x02'},
                      GetterCase{"RealThreeHalves", edtReal, "3.5", 4, 3.5, true, '\x03'},
                      GetterCase{"BooleanTrue", edtBoolean, "Yes", 1, 1, true, 'Y'},
                      GetterCase{"BooleanFalse", edtBoolean, "No", 0, 0, false, 'N'},
                      GetterCase{"CharLowerY", edtChar, "y", 'y', 'y', true, 'y'},
                      GetterCase{"StringHex", edtString, "0x1F", 31, 0, false, '0'},
                      GetterCase{"StringDollarHex", edtString, "$10", 16, 0, false, '$'},
                      GetterCase{"StringNotANumber", edtString, "abc", 0, 0, false, 'a'},
                      GetterCase{"StringReal", edtString, "2.25", 0, 2.25, false, '2'},
                      GetterCase{"StringTrueWord", edtString, "yes", 0, 0, true, 'y'},
                      GetterCase{"EmptyStringHasNulChar", edtString, "", 0, 0, false, '\0'},
                      GetterCase{"Undetermined", edtUndetermined, "", 0, 0, false, '\0'}),
    platform::testing::CaseName());

struct BooleanTextCase {
  std::string text;
  bool value;
  friend void PrintTo(const BooleanTextCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class BooleanFromTextTest : public ::testing::TestWithParam<BooleanTextCase> {};

// Only yes in any letter case or a single y or Y counts as true; Yess, n and the empty text are
// false.
TEST_P(BooleanFromTextTest, ReadsTrueCharOrWord) {
  TExpressionPtr node = Constant(edtBoolean);
  node->SetAsString(GetParam().text);
  EXPECT_EQ(node->AsBoolean(), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanFromTextTest,
    ::testing::Values(BooleanTextCase{"Yes", true}, BooleanTextCase{"y", true},
                      BooleanTextCase{"Y", true}, BooleanTextCase{"YES", true},
                      BooleanTextCase{"No", false}, BooleanTextCase{"", false},
                      BooleanTextCase{"n", false}, BooleanTextCase{"Yess", false}),
    platform::testing::NameBy([](const BooleanTextCase& c) { return c.text; }));

struct SetterCase {
  const char* name;
  TExpDataType type;
  void (*set)(TExpression&);
  std::string text;
  friend void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }
};

class SetterTest : public ::testing::TestWithParam<SetterCase> {};

// Setters convert into the node's own type; the text shows what was stored.
TEST_P(SetterTest, ConvertsIntoOwnType) {
  const SetterCase& c = GetParam();
  TExpressionPtr node = Constant(c.type);
  c.set(*node);
  EXPECT_EQ(node->AsString(), c.text);
}

// 256 on a Boolean keeps only the low byte, 0, so it gives No; 0x141 on a char keeps 0x41, which
// gives A. A date-time on an integer drops the time of day but gives No on a Boolean even for 5.
// Undetermined ignores every setter.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetterTest,
    ::testing::Values(
        SetterCase{"IntegerOnBooleanKeepsLowByte", edtBoolean,
                   [](TExpression& n) { n.SetAsInteger(256); }, "No"},
        SetterCase{"IntegerOnBoolean", edtBoolean, [](TExpression& n) { n.SetAsInteger(2); },
                   "Yes"},
        SetterCase{"IntegerOnChar", edtChar, [](TExpression& n) { n.SetAsInteger(0x141); }, "A"},
        SetterCase{"IntegerOnString", edtString, [](TExpression& n) { n.SetAsInteger(-12); },
                   "-12"},
        SetterCase{"RealOnInteger", edtInteger, [](TExpression& n) { n.SetAsReal(2.5L); }, "2"},
        SetterCase{"RealOnString", edtString, [](TExpression& n) { n.SetAsReal(0.5L); }, "0.5"},
        SetterCase{"BooleanOnChar", edtChar, [](TExpression& n) { n.SetAsBoolean(true); }, "Y"},
        SetterCase{"BooleanOnString", edtString, [](TExpression& n) { n.SetAsBoolean(false); },
                   "No"},
        SetterCase{"CharOnInteger", edtInteger, [](TExpression& n) { n.SetAsChar('A'); }, "65"},
        SetterCase{"DateTimeOnBooleanIsFalse", edtBoolean,
                   [](TExpression& n) { n.SetAsDateTime(5); }, "No"},
        SetterCase{"DateTimeOnInteger", edtInteger,
                   [](TExpression& n) { n.SetAsDateTime(kSampleDateTime); }, "37319"},
        SetterCase{"StringOnReal", edtReal, [](TExpression& n) { n.SetAsString("1.25"); }, "1.25"},
        SetterCase{"NoNumberOnRealIsZero", edtReal, [](TExpression& n) { n.SetAsString("x"); },
                   "0"},
        SetterCase{"StringOnChar", edtChar, [](TExpression& n) { n.SetAsString("xyz"); }, "x"},
        SetterCase{"EmptyStringOnChar", edtChar, [](TExpression& n) { n.SetAsString(""); },
                   std::string(1, '\0')},
        SetterCase{"AnythingOnUndetermined", edtUndetermined,
                   [](TExpression& n) {
                     n.SetAsInteger(1);
                     n.SetAsString("x");
                   },
                   ""}),
    platform::testing::CaseName());

TEST(ValueTest, StringOnIntegerThatDoesNotConvertRaises) {
  TExpressionPtr node = Constant(edtInteger);
  // Integers and date-times refuse text that does not fully convert, unlike reals, which fall back
  // to 0.
  EXPECT_THROW(node->SetAsString("12x"), base::EConvertError);
  EXPECT_THROW(Constant(edtDateTime)->SetAsString("not a date"), base::EConvertError);
}

struct DateTextCase {
  const char* text;
  double value;  // < -1e9: the conversion error
  friend void PrintTo(const DateTextCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class DateTextTest : public EngineTest, public ::testing::WithParamInterface<DateTextCase> {};

// With the start-up settings ("." between date parts, ":" between time parts) the
// separators a text holds decide whether it is read as a time, a date or both.
TEST_P(DateTextTest, ReadsTheSeparatorsTheTextHolds) {
  const DateTextCase& c = GetParam();
  TExpressionPtr text = Constant(edtString);
  text->SetAsString(c.text);
  TExpressionPtr date = Constant(edtDateTime);
  // Error cases check both ways: reading a string as a date-time and setting a string on a
  // date-time node.
  if (c.value < -1e9) {
    EXPECT_THROW(text->AsDateTime(), base::EConvertError) << c.text;
    EXPECT_THROW(date->SetAsString(c.text), base::EConvertError) << c.text;
    return;
  }
  EXPECT_DOUBLE_EQ(text->AsDateTime(), c.value) << c.text;
  date->SetAsString(c.text);
  EXPECT_DOUBLE_EQ(date->AsDateTime(), c.value) << c.text;
}

// A date with a time, a date alone and a time alone convert, with 12:00 as half a day. Trailing
// text, a bare number and slash separators raise.
INSTANTIATE_TEST_SUITE_P(Texts, DateTextTest,
                         ::testing::Values(DateTextCase{"2002.3.4 5:06:07", kSampleDateTime},
                                           DateTextCase{"2002.03.04", 37319},
                                           DateTextCase{"12:00", 0.5},
                                           DateTextCase{"2002.3.4 x", -2e9},
                                           DateTextCase{"12", -2e9},
                                           DateTextCase{"2002/3/4", -2e9}),
                         platform::testing::NameBy([](const DateTextCase& c) { return c.text; }));

TEST(ValueTest, DefaultFormats) {
  TExpressionPtr real = Constant(edtReal);
  real->SetAsReal(0.5L);
  EXPECT_EQ(real->AsString(), "0.5");
  TExpressionPtr stamp = Constant(edtDateTime);
  stamp->SetAsDateTime(kSampleDateTime);
  // Date-times print zero-padded, with dots between date parts and colons between time parts.
  EXPECT_EQ(stamp->AsString(), "2002.03.04 05:06:07");
}

TEST(ValueTest, FormatExpressionAppliesAndFailuresBecomeText) {
  TExpressionPtr node = IntConst(42);
  // The format is an expression node, applied when the value becomes text.
  node->SetFormatExp(StrConst("[%5d]"));
  EXPECT_EQ(node->AsString(), "[   42]");
  // %s does not fit an integer. AsString returns an error message ending in the bracketed format
  // instead of raising.
  node->SetFormatExp(StrConst("%s"));
  std::string text = node->AsString();
  EXPECT_NE(text.find("invalid or incompatible"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "(%s)");
}

TEST(ValueTest, RoundingOutsideSixtyFourBitsIsAnInvalidOperation) {
  TExpressionPtr node = Constant(edtReal);
  node->SetAsReal(1e30L);
  // 1e30 does not fit in 64 bits, so AsInteger raises EInvalidOp.
  EXPECT_THROW(node->AsInteger(), base::EInvalidOp);
}

TEST(ValueTest, AssignValueTakesStringThroughItsFormat) {
  TExpressionPtr source = StrConst("abc");
  source->SetFormatExp(StrConst("<%s>"));
  TExpression target;
  // AssignValue copies the type and the formatted text but no format, so the target prints <abc>
  // as stored.
  target.AssignValue(*source);
  EXPECT_EQ(target.DataType(), edtString);
  EXPECT_EQ(target.AsString(), "<abc>");
  EXPECT_FALSE(target.FormatExp());
  TExpression withFormat;
  withFormat.Assign(*IntConst(1));
  // Assign also takes the format, which is applied again to the already formatted value, giving
  // two pairs of brackets.
  withFormat.Assign(*source);
  ASSERT_TRUE(withFormat.FormatExp());
  EXPECT_EQ(withFormat.AsString(), "<<abc>>");
}

TEST(ValueTest, StrConstAndIntConst) {
  // A one-character string becomes a char constant, a longer or empty one a string. A new node
  // starts at kNewStamp.
  EXPECT_EQ(StrConst("a")->DataType(), edtChar);
  EXPECT_EQ(StrConst("ab")->DataType(), edtString);
  EXPECT_EQ(StrConst("")->DataType(), edtString);
  EXPECT_EQ(IntConst(-7)->AsInteger(), -7);
  EXPECT_EQ(TExpression().Stamp(), kNewStamp);
}

// Counts Calc calls to show the memo of Evaluate.
class CountingNode : public TExpression {
 public:
  // Calc only counts and produces no value; the test looks at calls alone.
  void Calc() override { ++calls; }
  int calls = 0;
};

TEST(ValueTest, EvaluateIsMemoisedPerStampExceptMinusOne) {
  CountingNode node;
  // A repeated stamp skips Calc, a new stamp recalculates, and -1 recalculates on every call.
  node.Evaluate(5);
  node.Evaluate(5);
  EXPECT_EQ(node.calls, 1);
  node.Evaluate(6);
  EXPECT_EQ(node.calls, 2);
  node.Evaluate(-1);
  node.Evaluate(-1);
  EXPECT_EQ(node.calls, 4);
}

TEST_F(EngineTest, CloneIsDeepAndIndependent) {
  TExpressionPtr tree = CompileExp("n * 2 + 1 : '%d!'");
  ASSERT_TRUE(tree);
  TExpressionPtr copy = tree->Clone();
  EXPECT_EQ(copy->ClassName(), tree->ClassName());
  // n is assigned only after cloning, yet the copy sees it, because the variable is looked up when
  // the copy is evaluated.
  ASSERT_TRUE(Eval("n := 5"));
  copy->Evaluate(-1);
  EXPECT_EQ(copy->AsString(), "11!");
  tree.reset();  // the copy shares nothing with the original
  copy->Evaluate(-1);
  EXPECT_EQ(copy->AsInteger(), 11);
}

}  // namespace
}  // namespace expr::testing
