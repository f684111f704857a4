/*
 * Exercises the expression engine's variables through the EngineTest fixture: the Yes/No
 * constants, assignment and retyping, VarDef formulas that are re-read on each evaluation,
 * existence checks, and expressions that read their own variable. ScopeTest adds a child list
 * under GlobalVars and makes it current, so names resolve in the child first and reach the parent
 * only through Inherit or a leading '.' or '\\'. The last two tests drive TVarList directly,
 * checking replacement and deletion and how parent links behave when lists are freed.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "exp/tests/EngineFixture.h"

namespace expr::testing {
namespace {

TEST_F(EngineTest, YesAndNoAreBooleanConstantsInAnyCase) {
  for (const char* text : {"Yes", "yes", "YES"}) {
    TExpressionPtr node = Eval(text);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->DataType(), edtBoolean) << text;
    EXPECT_TRUE(node->AsBoolean()) << text;
  }
  EXPECT_FALSE(Eval("No")->AsBoolean());
}

TEST_F(EngineTest, AssignmentCreatesThenRetypesVariable) {
  EXPECT_EQ(EvalText("a := 5"), "5");
  EXPECT_EQ(EvalText("a + 1"), "6");
  TExpressionPtr node = Eval("a := 'x'");
  // Assigning a char over an integer changes the variable's stored type to edtChar, so one name
  // can hold different types in turn.
  EXPECT_EQ(GlobalVars()->FindVar("a")->DataType(), edtChar);
  EXPECT_EQ(EvalText("a"), "x");
  // Assign creates b and yields the assigned value, so it can sit inside a larger expression: 2 *
  // 3 gives 6.
  EXPECT_EQ(EvalText("Assign(b, 2) * 3"), "6");
}

TEST_F(EngineTest, VarExistBeforeAndAfterAssignment) {
  EXPECT_EQ(EvalText("VarExist('a')"), "No");
  Eval("a := 1");
  EXPECT_EQ(EvalText("VarExist('a')"), "Yes");
  // Lookup ignores case: the variable created as "a" is found as "A".
  EXPECT_EQ(EvalText("VarExist('A')"), "Yes");
  // A bare name is a reading: its value (1) is the name looked up.
  EXPECT_EQ(EvalText("VarExist(a)"), "No");
}

TEST_F(EngineTest, VarDefKeepsTheFormula) {
  Eval("a := 1");
  // Var('a') is kept as part of t's formula and read again each time t is evaluated, so t follows
  // a: 1 + 1 = 2, then 10 + 1 = 11.
  Eval("VarDef('t', Var('a') + 1)");
  EXPECT_EQ(EvalText("t"), "2");
  Eval("a := 10");
  EXPECT_EQ(EvalText("t"), "11");
}

TEST_F(EngineTest, AssignmentReplacesAFormulaByItsValue) {
  Eval("a := 1");
  Eval("VarDef('t', Var('a') + 1)");
  // Assigning over a VarDef variable stores the plain value 7, so later changes to a no longer
  // reach t.
  Eval("t := 7");
  Eval("a := 100");
  EXPECT_EQ(EvalText("t"), "7");
}

TEST_F(EngineTest, AValueWhoseFormatReadsItsOwnVariableStopsWithAnError) {
  // The variable takes the value with its format; showing the value evaluates the format,
  // which reads the variable, whose value shows itself again, without end.
  TExpressionPtr node = Eval("Assign(x, 1) : ('' + x)");
  ASSERT_TRUE(node);
  try {
    (void)node->AsString();
    ADD_FAILURE() << "no error";
  } catch (const base::EInvalidOperation& error) {
    // The endless showing must end with EInvalidOperation and this exact message instead of
    // running on.
    EXPECT_STREQ(error.what(), "表达式太复杂");
  }
}

TEST_F(EngineTest, VarDefWithComputedNameKeepsACopyForTheNextEvaluation) {
  // The VarDef is compiled once. Its name argument n is a variable, so each Evaluate takes n's
  // current value as the name: first 'p', then 'q', each set to 3, hence p + q = 6.
  TExpressionPtr def = CompileExp("VarDef(n, 3)");
  ASSERT_TRUE(def);
  Eval("n := 'p'");
  def->Evaluate(-1);
  Eval("n := 'q'");
  def->Evaluate(-1);
  EXPECT_EQ(EvalText("p + q"), "6");
}

TEST_F(EngineTest, FormulaReadingItselfFailsCleanly) {
  Eval("VarDef('t', t + 1)");
  TExpressionPtr read = CompileExp("t");
  ASSERT_TRUE(read);
  // t's formula reads t, so evaluating it must throw a base::Exception.
  EXPECT_THROW(read->Evaluate(-1), base::Exception);
  // The engine is usable afterwards.
  EXPECT_EQ(EvalText("1 + 1"), "2");
}

TEST_F(EngineTest, FormulaReplacingItsOwnVariableIsSafe) {
  // The formula replaces t with the value 5 while t is being read; reading t twice checks the
  // first evaluation and the plain value left behind.
  Eval("VarDef('t', Assign('t', 5))");
  EXPECT_EQ(EvalText("t"), "5");
  EXPECT_EQ(EvalText("t"), "5");
  Eval("n := 't'");
  // n holds 't', so running u's formula redefines t; the next line makes t a formula reading u,
  // which swaps t out while t is being evaluated and still yields 9.
  Eval("VarDef('u', VarDef(n, 9))");
  Eval("VarDef('t', Var('u'))");
  EXPECT_EQ(EvalText("t"), "9");
}

TEST_F(EngineTest, VarListNamesTheVisibleVariables) {
  Eval("a := 1");
  Eval("b := 2");
  // _VarList gives the names upper-cased, one per line, with the YES and NO constants first in
  // GlobalVars.
  EXPECT_EQ(EvalText("_VarList"), "YES\nNO\nA\nB\n");
  TVarList child;
  child.SetParent(GlobalVars());
  child.SetInherit(true);
  child.SetVar("c", IntConst(3));
  SetCurrentVarList(&child);
  // With Inherit, the parent's names come first, then an empty line, then the child's names.
  EXPECT_EQ(EvalText("_VarList"), "YES\nNO\nA\nB\n\nC\n");
}

// p := 'parent' runs before the child becomes current, so p lives in GlobalVars; each test sets
// Inherit itself.
class ScopeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    child_ = std::make_unique<TVarList>();
    child_->SetParent(GlobalVars());
    Eval("p := 'parent'");
    SetCurrentVarList(child_.get());
  }
  std::unique_ptr<TVarList> child_;
};

TEST_F(ScopeTest, InheritDecidesWhetherParentNamesAreSeen) {
  child_->SetInherit(true);
  EXPECT_EQ(EvalText("p"), "parent");
  child_->SetInherit(false);
  // Without Inherit the parent is hidden; a leading dot still reaches it.
  EXPECT_EQ(EvalText("p"), "p");  // not found: the name itself
  EXPECT_EQ(EvalText("Var('.p')"), "parent");
  EXPECT_EQ(EvalText("VarExist('.p')"), "Yes");
}

TEST_F(ScopeTest, AssignmentsLandWhereTheVariableIsFound) {
  child_->SetInherit(true);
  Eval("p := 'changed'");  // found in the parent through Inherit
  EXPECT_EQ(GlobalVars()->FindVar("P")->AsString(), "changed");
  Eval("q := 1");  // new names land in the current list
  EXPECT_TRUE(child_->FindVar("Q"));
  Eval("Assign('.r', 2)");
  EXPECT_TRUE(GlobalVars()->FindVar("r"));
  // Only q landed in the child: p went to the parent where it was found, and '.r' went to the
  // parent because of the dot.
  EXPECT_EQ(child_->Count(), 1);
}

TEST_F(ScopeTest, BackslashAddressesGlobalVars) {
  TVarList grandchild;
  grandchild.SetParent(child_.get());
  SetCurrentVarList(&grandchild);
  // A leading backslash reaches GlobalVars from a grandchild, past the child, without Inherit.
  Eval("Assign('\\g', 42)");
  EXPECT_TRUE(GlobalVars()->FindVar("G"));
  EXPECT_EQ(grandchild.Count(), 0);
  EXPECT_EQ(EvalText("Var('\\g') + 1"), "43");
  // In GlobalVars itself the backslash is part of the name.
  GlobalVars()->SetVar("\\x", IntConst(1));
  EXPECT_TRUE(GlobalVars()->FindVar("\\X"));
}

TEST_F(ScopeTest, FreeingTheCurrentListHandsBackToItsParent) {
  EXPECT_EQ(CurrentVarList(), child_.get());
  TExpressionPtr bound = CompileExp("p");  // bound to the child list
  // Freeing the current list makes its parent current and cuts the binding of expressions compiled
  // against it.
  child_.reset();
  EXPECT_EQ(CurrentVarList(), GlobalVars());
  ASSERT_TRUE(bound);
  bound->Evaluate(-1);  // its list is gone: it reads as its name
  EXPECT_EQ(bound->AsString(), "p");
}

TEST(VarListTest, SetVarReplacesAndDeletes) {
  TVarList list;
  // An empty name is ignored.
  list.SetVar("", IntConst(1));
  EXPECT_EQ(list.Count(), 0);
  list.SetVar("a", IntConst(1));
  list.SetVar("A", IntConst(2));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.FindVar("a")->AsInteger(), 2);
  // A null value deletes the variable.
  list.SetVar("a", nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.FindVar("a"));
  // A dot without a parent is part of the name.
  list.SetVar(".b", IntConst(3));
  EXPECT_TRUE(list.FindVar(".B"));
}

TEST(VarListTest, ParentChainCannotBecomeACycle) {
  TVarList a, b;
  b.SetParent(&a);
  // SetParent rejects a cycle, whether through another list or the list itself.
  EXPECT_THROW(a.SetParent(&b), base::EInvalidOperation);
  EXPECT_THROW(a.SetParent(&a), base::EInvalidOperation);
  TVarList* parent;
  {
    TVarList c;
    c.SetParent(&b);
    // A child's end leaves its parent's pointer intact, as b is still alive.
    parent = c.Parent();
  }
  EXPECT_EQ(parent, &b);
  {
    auto d = std::make_unique<TVarList>();
    b.SetParent(d.get());
    d.reset();
    EXPECT_EQ(b.Parent(), nullptr) << "a freed parent is forgotten";
  }
  TVarList f;
  {
    TVarList e;
    b.SetParent(&e);
    // e is replaced before its end, so freeing e must not clear b's parent f.
    b.SetParent(&f);
  }
  EXPECT_EQ(b.Parent(), &f) << "a former parent's end leaves the list alone";
}

}  // namespace
}  // namespace expr::testing
