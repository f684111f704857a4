/*
 * Tests the operator nodes through the engine fixture. Tables compile and evaluate one expression
 * and check the resulting data type and text, and each case is named after its expression text.
 * Single tests build nodes directly to cover date-time arithmetic, refused operands, and a type
 * left open until evaluation.
 */
#include <gtest/gtest.h>

#include <string>

#include "exp/tests/EngineFixture.h"
#include "platform/tests/TestNames.h"

namespace expr::testing {
namespace {

// One table row: the expression, the expected data type and the expected AsString text.
struct OperatorCase {
  std::string text;
  TExpDataType type;
  std::string value;
  friend void PrintTo(const OperatorCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class OperatorTest : public EngineTest, public ::testing::WithParamInterface<OperatorCase> {};

TEST_P(OperatorTest, GivesTypeAndValue) {
  const OperatorCase& c = GetParam();
  TExpressionPtr node = Eval(c.text);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->DataType(), c.type) << DataTypeName(node->DataType());
  EXPECT_EQ(node->AsString(), c.value);
}

// The result type depends on the operand types. A char plus an integer adds to the code and stays
// a char ('a' + 1 is 'b'). An integer plus a char adds the code as an integer (1 + 120 = 121).
// Anything with a longer string concatenates text. Integer overflow wraps around.
INSTANTIATE_TEST_SUITE_P(Add, OperatorTest,
                         ::testing::Values(OperatorCase{"1 + 2.5", edtReal, "3.5"},
                                           OperatorCase{"'a' + 1", edtChar, "b"},  // sum of codes
                                           OperatorCase{"'a' + 'b'", edtString, "ab"},
                                           OperatorCase{"1 + 'x'", edtInteger, "121"},
                                           OperatorCase{"1 + 'xy'", edtString, "1xy"},
                                           OperatorCase{"2.5 + 1", edtReal, "3.5"},
                                           OperatorCase{"Yes + No", edtBoolean, "Yes"},
                                           OperatorCase{"2147483647 + 1", edtInteger,
                                                        "-2147483648"}),
                         platform::testing::NameBy([](const OperatorCase& c) { return c.text; }));

// A zero divisor gives 0, and so does 1e-20, which is treated like zero. An integer power that
// leaves the integer range becomes real, as 2^31 and (-2)^33 do. 2^-1 = 0.5 rounds to the even 0.
// Results too large become 1.1E4932, and tiny ones become 0.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, OperatorTest,
    ::testing::Values(
        OperatorCase{"2 - 3", edtInteger, "-1"}, OperatorCase{"5 * 1.5", edtReal, "7.5"},
        OperatorCase{"7 / 2", edtInteger, "3"}, OperatorCase{"-7 / 2", edtInteger, "-3"},
        OperatorCase{"7.0 / 2", edtReal, "3.5"}, OperatorCase{"1 / 0", edtInteger, "0"},
        OperatorCase{"7.5 / 0", edtReal, "0"}, OperatorCase{"7.5 / 1e-20", edtReal, "0"},
        OperatorCase{"-2147483648 / -1", edtInteger, "-2147483648"},
        OperatorCase{"(-2) ^ 2", edtInteger, "4"}, OperatorCase{"(-2) ^ 3", edtInteger, "-8"},
        OperatorCase{"2 ^ 31", edtReal, "2147483648"},
        OperatorCase{"(-2) ^ 33", edtReal, "-8589934592"},
        OperatorCase{"2 ^ -1", edtInteger, "0"},  // an integer node rounds half to even
        OperatorCase{"2.0 ^ 0.5", edtReal, "1.4142135623731"},
        OperatorCase{"0 ^ 0", edtInteger, "1"}, OperatorCase{"0.0 ^ -1", edtReal, "1.1E4932"},
        OperatorCase{"10.0 ^ 5000", edtReal, "1.1E4932"},
        // A very negative product of exponent and logarithm underflows towards 0.
        OperatorCase{"0.001 ^ 5000", edtReal, "0"}),
    platform::testing::NameBy([](const OperatorCase& c) { return c.text; }));

// Text comparison is case-sensitive, and reals within 1e-20 of each other count as equal. $ tests
// whether the left text is contained in the right, and empty text is never contained. #200 is the
// character with code 200.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, OperatorTest,
    ::testing::Values(
        OperatorCase{"'abc' = 'ABC'", edtBoolean, "No"},
        OperatorCase{"1.0 = 1.0 + 1e-20", edtBoolean, "Yes"},
        OperatorCase{"1 <> 2", edtBoolean, "Yes"}, OperatorCase{"'b' > 'a'", edtBoolean, "Yes"},
        OperatorCase{"'abc' < 'abd'", edtBoolean, "Yes"},
        OperatorCase{"2 >= 2.5", edtBoolean, "Yes"},  // compared as the left operand's integer
        OperatorCase{"2.0 >= 2.5", edtBoolean, "No"}, OperatorCase{"3 <= 3", edtBoolean, "Yes"},
        OperatorCase{"'ab' < 'abc'", edtBoolean, "Yes"},
        OperatorCase{"'x' < 'xa'", edtBoolean, "No"},  // a char compares by code,
        OperatorCase{"'bc' $ 'abcd'", edtBoolean, "Yes"},
        OperatorCase{"'' $ 'abc'", edtBoolean, "No"},
        OperatorCase{"#200 > 'a'", edtBoolean, "Yes"}),
    platform::testing::NameBy([](const OperatorCase& c) { return c.text; }));

// On integers & and | work bit by bit: 3 & 5 = 1 and 3 | 4 = 7. On booleans and and or are
// logical.
INSTANTIATE_TEST_SUITE_P(Logic, OperatorTest,
                         ::testing::Values(OperatorCase{"3 & 5", edtInteger, "1"},
                                           OperatorCase{"3 | 4", edtInteger, "7"},
                                           OperatorCase{"Yes and No", edtBoolean, "No"},
                                           OperatorCase{"No or Yes", edtBoolean, "Yes"}),
                         platform::testing::NameBy([](const OperatorCase& c) { return c.text; }));

// The nodes are built by hand so that an operand has the date-time type. Adding the integer 2
// moves it by two days: 37319.5 becomes 37321.5.
TEST(OperatorNodeTest, DateTimeMovesByDays) {
  auto add = std::make_unique<TExp_Add>();
  auto day = std::make_unique<TExpression>();
  day->SetDataType(edtDateTime);
  day->SetAsDateTime(37319.5);
  TExpressionPtr left = std::move(day), right = IntConst(2);
  ASSERT_TRUE(add->AddArg(0, left));
  ASSERT_TRUE(add->AddArg(1, right));
  ASSERT_TRUE(add->CheckType());
  add->Evaluate(1);
  EXPECT_EQ(add->DataType(), edtDateTime);
  EXPECT_DOUBLE_EQ(add->AsDateTime(), 37321.5);
}

// AddArg refuses a text operand for multiplication and leaves it with the caller. It also refuses
// a null operand. For Yes - Yes the translator reports eeTypeMismatch.
TEST_F(EngineTest, ArithmeticRefusesTextAndBooleanOperands) {
  TExp_Mul mul;
  TExpressionPtr text = StrConst("ab");
  EXPECT_FALSE(mul.AddArg(0, text));
  EXPECT_TRUE(text) << "a refused operand stays with the caller";
  TExpressionPtr empty;
  EXPECT_FALSE(TExp_Add().AddArg(0, empty));
  EXPECT_FALSE(CompileExp("Yes - Yes"));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), eeTypeMismatch);
}

TEST_F(EngineTest, UndeterminedOperandSettlesTypeAtEvaluation) {
  TExpressionPtr node = CompileExp("later * 2");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->DataType(), edtUndetermined);
  ASSERT_TRUE(Eval("later := 2.5"));
  node->Evaluate(-1);
  EXPECT_EQ(node->DataType(), edtReal);
  EXPECT_EQ(node->AsString(), "5");
}

}  // namespace
}  // namespace expr::testing
