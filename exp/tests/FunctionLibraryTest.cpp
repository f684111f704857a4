/*
 * Drives the function library through the shared engine fixture. Table-driven suites compile and
 * evaluate one text and check the result's type name and text. Single tests cover what a table
 * cannot: errors raised at evaluation, translation error codes, stamp-dependent functions
 * evaluated repeatedly on one tree, functions defined by DefFunc, and the global limits in
 * EvalLimits. Tests that change the system code page or a limit set it back before returning.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/Exceptions.h"
#include "exp/EvalLimits.h"
#include "exp/tests/EngineFixture.h"
#include "platform/CodePage.h"

namespace expr::testing {
namespace {

// One table row: the source text, the expected data type name and the expected AsString result.
struct CallCase {
  std::string text, type, value;
};

void PrintTo(const CallCase& c, std::ostream* out) {
  *out << c.text;
}

class LibraryEnvironment : public EngineTest, public ::testing::WithParamInterface<CallCase> {};

// Eval already fails the test when translation fails, so ASSERT_TRUE only stops the checks on a
// null tree.
TEST_P(LibraryEnvironment, GivesTypeAndValue) {
  TExpressionPtr node = Eval(GetParam().text);
  ASSERT_TRUE(node);
  EXPECT_EQ(DataTypeName(node->DataType()), GetParam().type);
  EXPECT_EQ(node->AsString(), GetParam().value);
}

// Integer division truncates toward zero, and a zero divisor gives 0 or the optional third
// argument. fDiv with integer operands rounds half to even: 7/2 = 3.5 gives 4, and 9/2 = 4.5 gives
// 4. Mod keeps the dividend's sign, so Mod(-7, 3) is -1, and a zero divisor returns the dividend.
// The lowest integer divided by -1 wraps back to itself, and 2^31 no longer fits an integer, so it
// becomes real.
INSTANTIATE_TEST_SUITE_P(
    Division, LibraryEnvironment,
    ::testing::Values(
        CallCase{"7/2", "integer", "3"}, CallCase{"7.0/2", "real", "3.5"},
        CallCase{"1/0", "integer", "0"}, CallCase{"fDiv(7.0, 0, -1)", "real", "-1"},
        CallCase{"fDiv(7, 2)", "integer", "4"}, CallCase{"fDiv(9, 2)", "integer", "4"},
        CallCase{"fDiv(1.0, 0)", "real", "0"}, CallCase{"iDiv(7, 0)", "integer", "0"},
        CallCase{"iDiv(7, 0, 9)", "integer", "9"}, CallCase{"iDiv(-7, 2)", "integer", "-3"},
        CallCase{"iDiv(-2147483647 - 1, -1)", "integer", "-2147483648"},
        CallCase{"Mod(-7, 3)", "integer", "-1"}, CallCase{"Mod(7, 0)", "integer", "7"},
        CallCase{"Mod(-2147483647 - 1, -1)", "integer", "0"}, CallCase{"(-2)^2", "integer", "4"},
        CallCase{"(-2)^3", "integer", "-8"}, CallCase{"2^31", "real", "2147483648"}));

// Round also rounds half to even (2.5 gives 2, 3.5 gives 4) and clamps 1e10 to the largest
// integer. Trunc moves toward zero, and Int does the same but stays real. The result of Max(3,
// 2.9) follows the first argument's type, so it is the integer 3. !(5) is the bitwise complement,
// -6. Random(0) and Random(1) both give 0. rRound with -2 places rounds 1234 to the hundreds,
// giving 1200.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LibraryEnvironment,
    ::testing::Values(
        CallCase{"Abs(-5)", "integer", "5"}, CallCase{"Abs(-2.5)", "real", "2.5"},
        CallCase{"Neg(5)", "integer", "-5"}, CallCase{"-(2.5)", "real", "-2.5"},
        CallCase{"Round(2.5)", "integer", "2"}, CallCase{"Round(3.5)", "integer", "4"},
        CallCase{"Round(1e10)", "integer", "2147483647"}, CallCase{"Trunc(-2.7)", "integer", "-2"},
        CallCase{"Int(-2.7)", "real", "-2"}, CallCase{"Frac(2.25)", "real", "0.25"},
        CallCase{"Sqr(3)", "real", "9"}, CallCase{"Sqrt(16)", "real", "4"},
        CallCase{"Ln(1)", "real", "0"}, CallCase{"Sin(0) + Cos(0)", "real", "1"},
        CallCase{"Round(PI() * 1000)", "integer", "3142"}, CallCase{"rRound(2.5, 0)", "real", "2"},
        CallCase{"rRound(1234, -2)", "integer", "1200"},
        CallCase{"rRound(1.125, 2)", "real", "1.12"}, CallCase{"Not(Yes)", "boolean", "No"},
        CallCase{"!(5)", "integer", "-6"}, CallCase{"Odd(3)", "boolean", "Yes"},
        CallCase{"Odd(4)", "boolean", "No"}, CallCase{"Min(3, 2)", "integer", "2"},
        CallCase{"Max(3, 2.9)", "integer", "3"}, CallCase{"Min(1.5, 2)", "real", "1.5"},
        CallCase{"Max('ab', 'b')", "string", "b"}, CallCase{"Random(1)", "integer", "0"},
        CallCase{"Random(0)", "integer", "0"}));

// With a separator as its second argument, $ takes the field at a zero-based index. Quotes keep a
// separator inside a field, and an index past the last field gives empty text. With a number it
// takes a 1-based substring instead, and a start of 0 acts like 1. SubSCount ignores a trailing
// empty field, while StrCount counts separators plus one. ChrS with a negative count gives empty
// text.
INSTANTIATE_TEST_SUITE_P(
    Texts, LibraryEnvironment,
    ::testing::Values(
        CallCase{"$('a,''b,c'',d', ',', 1)", "string", "'b,c'"},
        CallCase{"$('a,b', ',', 5)", "string", ""}, CallCase{"$('abcdef', 2, 3)", "string", "bcd"},
        CallCase{"$('abc', 0, 2)", "string", "ab"}, CallCase{"$('abc', 9, 2)", "string", ""},
        CallCase{"SubSCount('a,b,c', ',')", "integer", "3"},
        CallCase{"SubSCount('a,', ',')", "integer", "1"},
        CallCase{"SubSCount('', ',')", "integer", "0"},
        CallCase{"StrCount('abc', ',')", "integer", "1"},
        CallCase{"StrCount(',a', ',')", "integer", "2"}, CallCase{"ASC('')", "integer", "0"},
        CallCase{"ASC('A')", "integer", "65"}, CallCase{"Len('abc')", "integer", "3"},
        CallCase{"Pos('b', 'abc')", "integer", "2"}, CallCase{"Pos('x', 'abc')", "integer", "0"},
        CallCase{"RPos('a', 'banana')", "integer", "6"},
        CallCase{"RPos('b', ChrS('b', 300))", "integer", "300"},
        CallCase{"ChrS('x', 3)", "string", "xxx"}, CallCase{"ChrS('x', -1)", "string", ""},
        CallCase{"Trim(#9' a '#13)", "string", "a"}, CallCase{"LTrim(' a ')", "string", "a "},
        CallCase{"RTrim(' a ')", "string", " a"}, CallCase{"Upper('abé')", "string", "ABÉ"},
        CallCase{"Lower('ABC')", "string", "abc"}, CallCase{"UpLower('hELLO')", "string", "Hello"},
        CallCase{"ToInt('0x1F')", "integer", "31"}, CallCase{"StoN('2.5')", "real", "2.5"},
        CallCase{"ToStr(5)", "string", "5"}, CallCase{"Chr(65)", "char", "A"},
        CallCase{"ToBool('Yes')", "boolean", "Yes"},
        CallCase{"ShortCut('Ctrl+S')", "integer", "16467"},
        CallCase{"ShortCut('shift+ctrl+F1')", "integer", "24688"},
        CallCase{"ShortCut('Nope')", "integer", "0"}, CallCase{"ShortCut('Ctrl+')", "integer", "0"},
        CallCase{"RMB(10010000, \"&&@3~\")", "string", "壹仟零壹万圆整"},
        CallCase{"MoneyStr('123', '$#.0')", "string", "￥123."},
        CallCase{"RMB(12.5, '@2')", "string", "一二点五○"},
        CallCase{"ExpressDir('NoSuchFolder')", "string", ""},
        CallCase{"ExpandEDS('<NOPE>/x', No)", "string", "<NOPE>/x"}));

// Like is case-sensitive. An empty pattern matches only empty text, and '*' also matches empty
// text. LikeAny is true when any one of its patterns matches.
INSTANTIATE_TEST_SUITE_P(Matching, LibraryEnvironment,
                         ::testing::Values(CallCase{"LikeAny('abc', 'x*', 'a?c')", "boolean",
                                                    "Yes"},
                                           CallCase{"LikeAny('abc', 'x*', 'y')", "boolean", "No"},
                                           CallCase{"Like('abc', 'A*')", "boolean", "No"},
                                           CallCase{"Like('abcd', '*cd')", "boolean", "Yes"},
                                           CallCase{"Like('abab', '*ab')", "boolean", "No"},
                                           CallCase{"Like('aab', '*ab')", "boolean", "Yes"},
                                           CallCase{"Like('abc', 'abc*')", "boolean", "No"},
                                           CallCase{"Like('abc', 'a*')", "boolean", "Yes"},
                                           CallCase{"Like('', '')", "boolean", "Yes"},
                                           CallCase{"Like('abc', '')", "boolean", "No"},
                                           CallCase{"Like('', 'a')", "boolean", "No"},
                                           CallCase{"Like('', '*')", "boolean", "Yes"}));

// The result type of iif and Case follows the value chosen at evaluation, so 'a' is a char and
// 'bc' a string. iif without an else value for a false condition is undetermined and empty. Decode
// takes its last argument as the default when no key matches.
INSTANTIATE_TEST_SUITE_P(
    Choices, LibraryEnvironment,
    ::testing::Values(CallCase{"iif(1 < 2, 'a', 'b')", "char", "a"},
                      CallCase{"iif(1 > 2, 'a', 'bc')", "string", "bc"},
                      CallCase{"iif(1 > 2, 1)", "undetermined", ""},
                      CallCase{"Case(1 > 2, 'x', 'y')", "char", "y"},
                      CallCase{"Case(1 > 2, 'x', 2 > 1, 'z')", "char", "z"},
                      CallCase{"Case(1 < 2, 'xx', 'yy')", "string", "xx"},
                      CallCase{"Decode(2, 1, 'one', 2, 'two')", "string", "two"},
                      CallCase{"Decode(3, 1, 'one', 2, 'two', 'other')", "string", "other"},
                      CallCase{"Zero(1, 'a')", "integer", "0"}, CallCase{"Void(1)", "string", ""},
                      CallCase{"Do(1, 2)", "boolean", "Yes"}));

class LibraryTest : public EngineTest {};

// Neither call fails to translate; the missing match only shows when the tree is evaluated, as a
// base::Exception carrying the message.
TEST_F(LibraryTest, CaseAndDecodeWithoutMatchOrDefaultRaise) {
  for (const char* text : {"Case(1 > 2, 'x')", "Decode(3, 1, 'one', 2, 'two')"}) {
    TExpressionPtr node = CompileExp(text);
    ASSERT_TRUE(node) << text;
    try {
      node->Evaluate(-1);
      ADD_FAILURE() << text << " raised nothing";
    } catch (const base::Exception& e) {
      EXPECT_STREQ(e.what(), "函数没有匹配的返回值");
    }
  }
}

// The translator refuses this text with code 11, the same code the wrong argument count gets in
// DefFuncDefinesAFunctionWhileTranslating.
TEST_F(LibraryTest, CaseRefusesResultsWithoutConditions) {
  EXPECT_FALSE(CompileExp("Case('x')"));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), 11);
}

// Assign creates a variable only when its branch runs, so VarExist shows which branch was
// evaluated.
TEST_F(LibraryTest, IifEvaluatesOnlyTheChosenBranch) {
  EvalText("iif(1 < 2, Assign('a', 1), Assign('b', 1))");
  EXPECT_EQ(EvalText("VarExist('a')"), "Yes");
  EXPECT_EQ(EvalText("VarExist('b')"), "No");
}

// Evaluates one tree with the stamps 1, 2, 3, ... and collects its texts.
std::string Stamps(TExpression& node, int count) {
  std::string out;
  // Stamps start at 1 and grow, so every step counts as a new stamp for functions that act once
  // per stamp.
  for (int stamp = 1; stamp <= count; ++stamp) {
    node.Evaluate(stamp);
    out += (stamp > 1 ? " " : "") + node.AsString();
  }
  return out;
}

// plain adds 2 at each new stamp: 2, 4, 6. At stamp 3 restarted meets Order(0) = 3, so it restarts
// from 0 and adds 2. initial starts from 10: 12.5, then 15.
TEST_F(LibraryTest, AccumulateAddsOncePerStampAndRestarts) {
  TExpressionPtr plain = CompileExp("Accumulate(2)");
  TExpressionPtr restarted = CompileExp("累加(2, 0, Order(0) = 3)");
  TExpressionPtr initial = CompileExp("Accumulate(2.5, 10)");
  ASSERT_TRUE(plain && restarted && initial);
  EXPECT_EQ(Stamps(*plain, 3), "2 4 6");
  EXPECT_EQ(Stamps(*restarted, 3), "2 4 2");
  EXPECT_EQ(Stamps(*initial, 2), "12.5 15");
  // Stamp 3 was already used, so evaluating with it again adds nothing and 6 stays.
  plain->Evaluate(3);
  EXPECT_EQ(plain->AsString(), "6");
}

// The expected texts 0 1 2 are the argument's values one stamp late, with 0 at the first stamp.
TEST_F(LibraryTest, PriorValueGivesTheArgumentsPreviousValue) {
  TExpressionPtr node = CompileExp("PriorValue(Order(0))");
  ASSERT_TRUE(node);
  EXPECT_EQ(Stamps(*node, 3), "0 1 2");
}

// Loop itself gives empty text. Its effect shows in i, which stops at 5 once the end condition
// holds.
TEST_F(LibraryTest, LoopRunsTheBodyUntilTheEndCondition) {
  EXPECT_EQ(EvalText("Loop(Assign('i', 0), Assign('i', i + 1), i >= 5)"), "");
  EXPECT_EQ(EvalText("i"), "5");
}

// StepsLeft is a global budget, so 1000 steps end this endless loop with EInvalidOperation. It is
// set back to -1 afterwards so later tests do not inherit the budget.
TEST_F(LibraryTest, LoopWithoutEndStopsAtTheStepLimit) {
  EvalLimits().StepsLeft = 1000;
  TExpressionPtr node = CompileExp("Loop(0, 0, 1 = 0)");
  ASSERT_TRUE(node);
  EXPECT_THROW(node->Evaluate(-1), base::EInvalidOperation);
  EvalLimits().StepsLeft = -1;
}

// DefFunc returns Yes, and the new name is then found in any letter case. A call with the wrong
// number of arguments fails to translate with code 11.
TEST_F(LibraryTest, DefFuncDefinesAFunctionWhileTranslating) {
  EXPECT_EQ(EvalText("DefFunc('Sq', 1, 0, Argv(1) * Argv(1))"), "Yes");
  EXPECT_EQ(EvalText("Sq(5)"), "25");
  EXPECT_EQ(EvalText("sq(2) + Sq(3)"), "13");
  EXPECT_FALSE(CompileExp("Sq()"));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), 11);
}

// The call is compiled once and evaluated twice. Its result follows the definition that is current
// at evaluation time.
TEST_F(LibraryTest, ARedefinitionTakesEffectInExistingCalls) {
  Eval("DefFunc('F', 0, 0, 1)");
  TExpressionPtr call = CompileExp("F()");
  ASSERT_TRUE(call);
  call->Evaluate(-1);
  EXPECT_EQ(call->AsString(), "1");
  Eval("DefFunc('F', 0, 0, 2)");
  call->Evaluate(-1);
  EXPECT_EQ(call->AsString(), "2");
}

// Argv inside a nested call's argument list reads the caller's frame. Quad(3) is therefore
// Twice(Twice(3)) = Twice(6) = 12, and recursion in Fact gives 5! = 120 before and after the other
// definitions.
TEST_F(LibraryTest, ArgumentsAreReadInTheCallersContext) {
  Eval("DefFunc('Fact', 1, 0, iif(Argv(1) <= 1, 1, Argv(1) * Fact(Argv(1) - 1)))");
  EXPECT_EQ(EvalText("Fact(5)"), "120");
  Eval("DefFunc('Twice', 1, 0, Argv(1) * 2)");
  Eval("DefFunc('Quad', 1, 0, Twice(Twice(Argv(1))))");
  EXPECT_EQ(EvalText("Quad(3)"), "12");
  EXPECT_EQ(EvalText("Fact(5)"), "120");
}

// The depth limit raises EInvalidOperation instead of recursing further. CurrentCall() being null
// afterwards shows that every call frame was unwound by the exception.
TEST_F(LibraryTest, EndlessRecursionRaisesInsteadOfOverflowingTheStack) {
  Eval("DefFunc('Down', 0, 0, Down() + 1)");
  TExpressionPtr node = CompileExp("Down()");
  ASSERT_TRUE(node);
  try {
    node->Evaluate(-1);
    ADD_FAILURE() << "no error";
  } catch (const base::EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "函数调用嵌套太深");
  }
  EXPECT_EQ(CurrentCall(), nullptr);
}

// Two different exceptions: EInvalidOperation when no call is active, and EListError when the
// index passes the call's argument count. Neither one leaves a frame behind.
TEST_F(LibraryTest, ArgvOutsideACallOrBeyondItsArgumentsRaises) {
  TExpressionPtr outside = CompileExp("Argv(1)");
  ASSERT_TRUE(outside);
  EXPECT_THROW(outside->Evaluate(-1), base::EInvalidOperation);
  Eval("DefFunc('One', 1, 0, Argv(2))");
  TExpressionPtr beyond = CompileExp("One(7)");
  ASSERT_TRUE(beyond);
  EXPECT_THROW(beyond->Evaluate(-1), base::EListError);
  EXPECT_EQ(CurrentCall(), nullptr);
}

// Eleven characters exceed a limit of 10, so the error comes at evaluation. The previous limit is
// put back afterwards.
TEST_F(LibraryTest, ChrSRefusesTextsBeyondTheLimit) {
  std::size_t saved = EvalLimits().MaxTextSize;
  EvalLimits().MaxTextSize = 10;
  TExpressionPtr node = CompileExp("ChrS('x', 11)");
  ASSERT_TRUE(node);
  EXPECT_THROW(node->Evaluate(-1), base::EInvalidOperation);
  EvalLimits().MaxTextSize = saved;
}

// These errors are not turned into 0 the way division by zero is. Trunc(1e30) raises instead of
// clamping like Round(1e10).
TEST_F(LibraryTest, MathErrorsPassToTheCaller) {
  for (const char* text : {"Ln(0)", "Ln(-1)", "Sqrt(-1)", "Trunc(1e30)"}) {
    TExpressionPtr node = CompileExp(text);
    ASSERT_TRUE(node) << text;
    EXPECT_THROW(node->Evaluate(-1), base::EMathError) << text;
  }
}

// Under GBK, 'a中b' is a, a lead byte, a trail byte and b. A SubS start on the trail byte yields
// the whole character, and a length that would stop after the lead byte yields nothing. $ counts
// plain bytes and returns the lead byte alone. The code page is set back before the checks, so a
// failing check cannot leave GBK in place. The last check runs in the default code page.
TEST_F(LibraryTest, SubSNeverSplitsADoubleByteCharacter) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  auto gbk = [](const char* utf8) { return platform::FromUtf8(utf8).value_or("?"); };
  std::string fromTrail = EvalText(gbk("SubS('a中b', 3, 2)"));
  std::string cutLead = EvalText(gbk("SubS('a中b', 2, 1)"));
  std::string bytes = EvalText(gbk("$('a中b', 2, 1)"));
  std::string whole = gbk("中");
  platform::SetSystemCodePage("");
  EXPECT_EQ(fromTrail, whole);
  EXPECT_EQ(cutLead, "");
  EXPECT_EQ(bytes, whole.substr(0, 1));
  EXPECT_EQ(EvalText("SubS('a中b', 3, 3)"), "中");
}

// Abs refuses a text argument while translating, with error code 8.
TEST_F(LibraryTest, NumericFunctionsRefuseTextArguments) {
  EXPECT_FALSE(CompileExp("Abs('x')"));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), 8);
}

}  // namespace
}  // namespace expr::testing
