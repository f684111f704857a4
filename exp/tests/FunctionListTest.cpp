/*
 * Tests the function registry and the function base classes without an engine. Each test builds
 * its own TFunctionList and covers registering names in any letter case, replacing earlier
 * entries, registering custom functions with the call class they bind, and the argument
 * bookkeeping of TExp_Zero and the typed function bases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exp/FunctionList.h"
#include "exp/Operators.h"

namespace expr::testing {
namespace {

// Names are matched regardless of case and stored upper-cased. A second registration under the
// same name replaces the class but leaves one entry, and unknown or empty names give null.
TEST(FunctionListTest, RegisterReplacesClassOfTheSameNameInAnyCase) {
  TFunctionList list;
  list.RegisterFunction("Foo", &TFunction::StaticClass());
  list.RegisterFunction("FOO", &TP2Function::StaticClass());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Name(0), "FOO");
  EXPECT_EQ(list.FindFunctionClass("foo"), &TP2Function::StaticClass());
  TExpressionPtr node = list.CreateFunction("fOo");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->ClassName(), "TP2Function");
  EXPECT_FALSE(list.CreateFunction("bar"));
  EXPECT_FALSE(list.FindFunctionClass(""));
}

// Upper-casing changes only ASCII letters, so the bytes of a non-ASCII name are stored and matched
// as given.
TEST(FunctionListTest, NonAsciiBytesOfNamesStay) {
  TFunctionList list;
  list.RegisterFunction("累加", &TFunction::StaticClass());
  EXPECT_EQ(list.Name(0), "累加");
  EXPECT_TRUE(list.CreateFunction("累加"));
}

// RegisterFunctions pairs names and classes by index, so both vectors must have the same order and
// length.
TEST(FunctionListTest, RegisterFunctionsTakesArraysInOrder) {
  TFunctionList list;
  std::vector<std::string> names = {"One", "Two"};
  std::vector<TExpressionClass> classes = {&TFunction::StaticClass(), &TI0Function::StaticClass()};
  RegisterFunctions(list, names, classes);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Name(1), "TWO");
  EXPECT_EQ(list.FindFunctionClass("two"), &TI0Function::StaticClass());
}

// A call node that remembers what the registry bound it to.
class BoundCall : public TExp_Zero {
  // BindDefinition records its arguments, so the test can see what CreateFunction passed in.
  EXP_CLASS(BoundCall)
 public:
  void BindDefinition(std::string_view name, TExpression* definition) override {
    boundName = std::string(name);
    boundDefinition = definition;
  }
  std::string boundName;
  TExpression* boundDefinition = nullptr;
};
EXP_CLASS_DEFINE(BoundCall, TExp_Zero)

TEST(FunctionListTest, CustomFunctionReplacesEntryAndBindsCalls) {
  // RegisterCustomFunction replaces the earlier Sq entry. CreateFunction then builds the custom
  // call class and binds it with the name as the caller spelled it (sQ) and the registered
  // definition. Other stays a plain function, so FindCustomFunction returns null for it.
  TFunctionList list;
  list.SetCustomCallClass(&BoundCall::StaticClass());
  list.RegisterFunction("Sq", &TFunction::StaticClass());
  list.RegisterFunction("Other", &TFunction::StaticClass());
  auto definition = std::make_unique<TExpression>();
  TExpression* raw = definition.get();
  list.RegisterCustomFunction("sq", std::move(definition));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Name(1), "SQ");  // the old entry is dropped, the new one appended
  EXPECT_EQ(list.FindCustomFunction("SQ"), raw);
  EXPECT_FALSE(list.FindCustomFunction("Other"));
  TExpressionPtr call = list.CreateFunction("sQ");
  ASSERT_TRUE(call);
  auto& bound = static_cast<BoundCall&>(*call);
  EXPECT_EQ(bound.boundName, "sQ");
  EXPECT_EQ(bound.boundDefinition, raw);
}

// TExp_Zero reports INT32_MAX through TotalArgs. The numeric base refuses a text argument and
// accepts an integer. TMathFunction and TStrFunction pass CheckType with a fixed type: real and
// string.
TEST(FunctionBaseTest, ArgumentCountsAndTypes) {
  EXPECT_EQ(TFunction().ArgCount(), 1);
  EXPECT_EQ(TP2Function().ArgCount(), 2);
  EXPECT_EQ(TI0Function().ArgCount(), 0);
  EXPECT_EQ(TotalArgs(TExp_Zero()), INT32_MAX);
  EXPECT_FALSE(TFunction().IsConstant());
  TN1Function numeric;
  TExpressionPtr text = StrConst("ab"), number = IntConst(1);
  EXPECT_FALSE(numeric.AddArg(0, text));
  EXPECT_TRUE(numeric.AddArg(0, number));
  TMathFunction math;
  EXPECT_TRUE(math.CheckType());
  EXPECT_EQ(math.DataType(), edtReal);
  TStrFunction str;
  EXPECT_TRUE(str.CheckType());
  EXPECT_EQ(str.DataType(), edtString);
}

// SetArg returns the argument it replaced, and GetArg past the last argument gives null. Clone
// copies the replaced value 20 along with all five arguments.
TEST(FunctionBaseTest, ZeroKeepsAnyNumberOfArguments) {
  TExp_Zero zero;
  for (int i = 0; i < 5; ++i) {
    TExpressionPtr arg = IntConst(i);
    ASSERT_TRUE(zero.AddArg(i, arg));
  }
  EXPECT_EQ(zero.ArgCount(), 5);
  EXPECT_EQ(zero.GetArg(4)->AsInteger(), 4);
  EXPECT_FALSE(zero.GetArg(5));
  TExpressionPtr previous = zero.SetArg(2, IntConst(20));
  EXPECT_EQ(previous->AsInteger(), 2);
  TExpressionPtr copy = zero.Clone();
  EXPECT_EQ(copy->ArgCount(), 5);
  EXPECT_EQ(copy->GetArg(2)->AsInteger(), 20);
}

}  // namespace
}  // namespace expr::testing
