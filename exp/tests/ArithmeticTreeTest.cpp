// Trees of + - * / ^ over variables and constants are evaluated as a whole by their root
// operator. These cases hold it to what evaluating node by node gives: every node's own
// value and stamp, variables read afresh, changes to the tree seen, current nodes left
// alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exp/tests/EngineFixture.h"
#include "platform/tests/TestNames.h"

namespace expr::testing {
namespace {

class ArithmeticTreeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetReal("a", 1.5L);
    SetReal("b", 2.25L);
    SetReal("c", -0.75L);
  }

  static void SetReal(const char* name, long double value) {
    auto constant = std::make_unique<TExpression>();
    constant->SetDataType(edtReal);
    constant->SetAsReal(value);
    GlobalVars()->SetVar(name, std::move(constant));
  }

  TExpressionPtr Compile(const std::string& text) {
    TExpressionPtr tree = CompileExp(text);
    EXPECT_TRUE(tree) << text << ": " << ExpTranslator()->ErrorText();
    return tree;
  }

  // A stamp no node has seen yet.
  std::int32_t FreshStamp() { return ++FLastStamp; }

 private:
  std::int32_t FLastStamp = 0;
};

TEST_F(ArithmeticTreeTest, EveryNodeKeepsItsOwnValueAndStamp) {
  TExpressionPtr tree = Compile("(a+b)*(a-b)/2");
  ASSERT_TRUE(tree);
  for (int pass = 0; pass < 2; ++pass) {
    std::int32_t stamp = FreshStamp();
    tree->Evaluate(stamp);
    TExpression* product = tree->GetArg(0);
    TExpression* sum = product->GetArg(0);
    TExpression* difference = product->GetArg(1);
    EXPECT_EQ(tree->AsReal(), (1.5L + 2.25L) * (1.5L - 2.25L) / 2);
    EXPECT_EQ(product->AsReal(), (1.5L + 2.25L) * (1.5L - 2.25L));
    EXPECT_EQ(sum->AsReal(), 1.5L + 2.25L);
    EXPECT_EQ(difference->AsReal(), 1.5L - 2.25L);
    for (TExpression* node : {tree.get(), product, sum, difference})
      EXPECT_EQ(node->Stamp(), stamp) << "pass " << pass;
    // The references hold what they read, typed as the variable.
    for (TExpression* reference : {sum->GetArg(0), sum->GetArg(1), difference->GetArg(0)}) {
      EXPECT_EQ(reference->Stamp(), stamp);
      EXPECT_EQ(reference->DataType(), edtReal);
    }
    EXPECT_EQ(sum->GetArg(1)->AsReal(), 2.25L);
  }
}

struct TypedCase {
  const char* setup;  // assignments evaluated first, or ""
  const char* text;
  TExpDataType type;
  long double real;    // for the numeric types
  const char* string;  // for the text types
  // The assignments and the expression, as one text.
  std::string Describe() const {
    return *setup == '\0' ? std::string(text) : std::string(setup) + ", " + text;
  }
  friend void PrintTo(const TypedCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.Describe());
  }
};

class ArithmeticTypesTest : public ArithmeticTreeTest,
                            public ::testing::WithParamInterface<TypedCase> {};

TEST_P(ArithmeticTypesTest, GivesTheOperatorsTypeAndValue) {
  const TypedCase& c = GetParam();
  if (*c.setup)
    Eval(c.setup);
  TExpressionPtr tree = Compile(c.text);
  ASSERT_TRUE(tree);
  // The first evaluation prepares the tree, the second runs what was prepared.
  for (int pass = 0; pass < 2; ++pass) {
    tree->Evaluate(FreshStamp());
    EXPECT_EQ(tree->DataType(), c.type) << c.text << ", pass " << pass;
    if (c.type == edtString)
      EXPECT_EQ(tree->AsString(), c.string) << c.text;
    else
      EXPECT_EQ(tree->AsReal(), c.real) << c.text << ", pass " << pass;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ArithmeticTypesTest,
    ::testing::Values(
        TypedCase{"", "a*b+c", edtReal, 1.5L * 2.25L - 0.75L, ""},
        TypedCase{"", "a*a*a+b*b*b+c*c*c-3*a*b*c", edtReal,
                  1.5L * 1.5L * 1.5L + 2.25L * 2.25L * 2.25L + -0.75L * -0.75L * -0.75L -
                      3 * 1.5L * 2.25L * -0.75L,
                  ""},
        // Integer nodes wrap as 32-bit arithmetic; the real node above takes their value.
        TypedCase{"i := 65536", "i*i", edtInteger, 0, ""},
        TypedCase{"i := 65536", "i*i+a", edtReal, 1.5L, ""},
        TypedCase{"i := 7", "i/2", edtInteger, 3, ""},
        // An integer power out of the 32-bit range becomes a real node.
        TypedCase{"n := 2", "n^40", edtReal, 1099511627776.0L, ""},
        TypedCase{"", "c^3", edtReal, -0.75L * -0.75L * -0.75L, ""},
        TypedCase{"", "a^-2", edtReal, 1 / (1.5L * 1.5L), ""},
        TypedCase{"", "b^0.5", edtReal, 1.5L, ""}, TypedCase{"z := 0", "a/z+1", edtReal, 1, ""},
        // Texts join.
        TypedCase{"s := 'pq'", "s+'r'+s", edtString, 0, "pqrpq"}),
    platform::testing::NameBy([](const TypedCase& c) { return c.Describe(); }));

TEST_F(ArithmeticTreeTest, ReadsEveryVariableAfreshHoweverItChanged) {
  TExpressionPtr tree = Compile("a*b+c");
  ASSERT_TRUE(tree);
  auto evaluate = [&] {
    tree->Evaluate(FreshStamp());
    return tree->AsReal();
  };
  EXPECT_EQ(evaluate(), 1.5L * 2.25L - 0.75L);

  Eval("a := 7");  // the variable's value changes in place
  EXPECT_EQ(evaluate(), 7 * 2.25L - 0.75L);

  SetReal("b", 3);  // the variable is replaced
  EXPECT_EQ(evaluate(), 7 * 3 - 0.75L);

  Eval("VarDef('c', Var('a') * 2)");  // a formula, evaluated at each read
  EXPECT_EQ(evaluate(), 7 * 3 + 14);
  Eval("a := 1");
  EXPECT_EQ(evaluate(), 1 * 3 + 2);

  Eval("c := 0.5");  // a plain value again
  EXPECT_EQ(evaluate(), 1 * 3 + 0.5L);

  GlobalVars()->SetVar("c", nullptr);  // an undefined name reads as its text, 0 as a number
  EXPECT_EQ(evaluate(), 1 * 3);

  Eval("b := '2.5'");  // a text read as a number
  EXPECT_EQ(evaluate(), 1 * 2.5L);
}

TEST_F(ArithmeticTreeTest, FollowsArgumentsReplacedAfterEvaluation) {
  TExpressionPtr tree = Compile("(a+b)*c");
  ASSERT_TRUE(tree);
  tree->Evaluate(FreshStamp());
  TExpression* sum = tree->GetArg(0);

  TExpressionPtr previous = sum->SetArg(1, IntConst(10));
  previous.reset();  // nothing may still point at the node replaced
  tree->Evaluate(FreshStamp());
  EXPECT_EQ(tree->AsReal(), (1.5L + 10) * -0.75L);

  // A function among the operands: evaluated through its own Evaluate.
  tree->SetArg(1, Compile("Abs(c)"));
  tree->Evaluate(FreshStamp());
  EXPECT_EQ(tree->AsReal(), (1.5L + 10) * 0.75L);

  sum->SetFormatExp(StrConst("%s"));
  tree->Evaluate(FreshStamp());
  EXPECT_EQ(tree->AsReal(), (1.5L + 10) * 0.75L);
}

TEST_F(ArithmeticTreeTest, CurrentNodesAreNotEvaluatedAgain) {
  TExpressionPtr tree = Compile("(a+b)*(a-b)");
  ASSERT_TRUE(tree);
  std::int32_t stamp = FreshStamp();
  tree->Evaluate(stamp);
  Eval("a := 10");
  tree->Evaluate(stamp);  // still current for this stamp
  EXPECT_EQ(tree->AsReal(), (1.5L + 2.25L) * (1.5L - 2.25L));

  // An operand evaluated on its own with the next stamp keeps the value it had then,
  // while the rest of the tree reads the variable as it is now.
  stamp = FreshStamp();
  tree->GetArg(0)->Evaluate(stamp);
  Eval("a := 20");
  tree->Evaluate(stamp);
  EXPECT_EQ(tree->GetArg(0)->AsReal(), 10 + 2.25L);
  EXPECT_EQ(tree->AsReal(), (10 + 2.25L) * (20 - 2.25L));

  // Stamp -1 evaluates everything every time.
  tree->Evaluate(-1);
  Eval("a := 30");
  tree->Evaluate(-1);
  EXPECT_EQ(tree->AsReal(), (30 + 2.25L) * (30 - 2.25L));
}

}  // namespace
}  // namespace expr::testing
