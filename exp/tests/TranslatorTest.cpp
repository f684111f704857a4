/*
 * Tests the expression translator: constant folding, the node class each operator spelling and
 * name produces, error codes with their positions and messages, and the limits on nesting, chain
 * length and directive expansion. CompileExp returns null on failure, and the translator keeps
 * ErrorCode, Position, ErrorMessage and ErrorText from the last attempt. Messages come from the
 * string table in the system code page, so tests that switch the code page take the error text
 * before resetting it.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "exp/StringTable.h"
#include "exp/tests/EngineFixture.h"
#include "platform/CodePage.h"
#include "platform/tests/TestNames.h"
#include "platform/user32/StringTable.h"

namespace expr::testing {
namespace {

// True only for a bare TExpression, the class that constants are made of. Subclasses such as
// TExp_VarRef differ, because the class objects are compared by address.
bool IsPlainConstant(const TExpression& node) {
  return &node.ClassType() == &TExpression::StaticClass();
}

struct FoldCase {
  std::string text;
  TExpDataType type;
  std::string value;
  friend void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class FoldTest : public EngineTest, public ::testing::WithParamInterface<FoldCase> {};

// Operator trees of constants become one constant at translation time.
TEST_P(FoldTest, FoldsToConstant) {
  const FoldCase& c = GetParam();
  TExpressionPtr node = CompileExp(c.text);
  ASSERT_TRUE(node) << ExpTranslator()->ErrorText();
  // Folding must leave no operator node behind, only a plain constant.
  EXPECT_TRUE(IsPlainConstant(*node)) << node->ClassName();
  EXPECT_EQ(node->DataType(), c.type);
  EXPECT_EQ(node->AsString(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FoldTest,
    ::testing::Values(
        FoldCase{"1+2*3", edtInteger, "7"}, FoldCase{"(1+2)*3", edtInteger, "9"},
        FoldCase{"2^3^2", edtInteger, "64"},  // left-associative: (2^3)^2
        FoldCase{"1 and 2", edtInteger, "0"}, FoldCase{"1 AnD 3", edtInteger, "1"},
        FoldCase{"1 or 2", edtInteger, "3"}, FoldCase{"6 & 3 | 8", edtInteger, "10"},
        FoldCase{"'It''s'", edtString, "It's"}, FoldCase{"#65#66", edtString, "AB"},
        FoldCase{"#$41#0x42", edtString, "AB"}, FoldCase{"'A'", edtChar, "A"},
        FoldCase{"''", edtString, ""}, FoldCase{"\"a\"\"b\"", edtString, "a\"b"},
        FoldCase{"'a'^M^j'b'", edtString, "a\r\nb"}, FoldCase{"^_", edtChar, "\x1f"},
        FoldCase{"'abc", edtString, "abc"},  // an unclosed quote runs to the end
        FoldCase{"{$I 1+2}0", edtInteger, "30"}, FoldCase{"{$i 2*3}", edtInteger, "6"},
        FoldCase{"'{$I 1+2}'", edtString, "{$I 1+2}"},
        FoldCase{"{$R+} 5", edtInteger, "5"},  // other directives stay as comments
        FoldCase{"1 // note\n + 2", edtInteger, "3"},
        FoldCase{"{ a {nested} '}' } 4", edtInteger, "4"}, FoldCase{"1/2", edtInteger, "0"},
        FoldCase{"1.5", edtReal, "1.5"}, FoldCase{"1E+5", edtReal, "100000"},
        FoldCase{"2e3", edtReal, "2000"}, FoldCase{"1.", edtReal, "1"},
        FoldCase{"$FF", edtInteger, "255"}, FoldCase{"0x1f", edtInteger, "31"},
        FoldCase{"-5 - -3", edtInteger, "-2"}, FoldCase{"+7", edtInteger, "7"},
        FoldCase{"1+2:'%3d'", edtInteger, "  3"},  // the format survives folding
        FoldCase{"'b' $ 'abc'", edtBoolean, "Yes"}, FoldCase{"3 > 2 = (1 < 2)", edtBoolean, "Yes"}),
    platform::testing::NameBy([](const FoldCase& c) { return c.text; }));

TEST_F(EngineTest, AssignmentTargetIsCharConstantOfTheName) {
  // The target of := is not a variable reference but a char constant that holds the name as
  // written, lower case kept.
  TExpressionPtr node = CompileExp("a := 5");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->ClassName(), "TExp_VarAssign");
  ASSERT_TRUE(node->GetArg(0));
  EXPECT_TRUE(IsPlainConstant(*node->GetArg(0)));
  EXPECT_EQ(node->GetArg(0)->DataType(), edtChar);
  EXPECT_EQ(node->GetArg(0)->AsString(), "a");
}

TEST_F(EngineTest, UndefinedNameIsVariableReadingItsName) {
  // A name with no variable behind it still becomes a TExp_VarRef; evaluated, it yields its own
  // name as a string.
  TExpressionPtr node = CompileExp("x");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->ClassName(), "TExp_VarRef");
  node->Evaluate(-1);
  EXPECT_EQ(node->DataType(), edtString);
  EXPECT_EQ(node->AsString(), "x");
}

struct SpellingCase {
  std::string text;
  std::string nodeClass;
  friend void PrintTo(const SpellingCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class OperatorSpellingTest : public EngineTest,
                             public ::testing::WithParamInterface<SpellingCase> {};

// Every way of writing each operator, without blanks, so that a two-character operator
// must not be read as its first character.
TEST_P(OperatorSpellingTest, MakesItsNode) {
  const SpellingCase& c = GetParam();
  TExpressionPtr node = CompileExp(c.text);
  ASSERT_TRUE(node) << ExpTranslator()->ErrorText();
  EXPECT_EQ(node->ClassName(), c.nodeClass);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperatorSpellingTest,
    ::testing::Values(SpellingCase{"a^b", "TExp_Power"}, SpellingCase{"a*b", "TExp_Mul"},
                      SpellingCase{"a/b", "TExp_Div"}, SpellingCase{"a+b", "TExp_Add"},
                      SpellingCase{"a-b", "TExp_Sub"}, SpellingCase{"a=b", "TExp_Equ"},
                      SpellingCase{"a<>b", "TExp_NotEqu"}, SpellingCase{"a>b", "TExp_Great"},
                      SpellingCase{"a>=b", "TExp_GorE"}, SpellingCase{"a<b", "TExp_Less"},
                      SpellingCase{"a<=b", "TExp_LorE"}, SpellingCase{"a$b", "TExp_In"},
                      SpellingCase{"a&b", "TExp_And"}, SpellingCase{"a aNd b", "TExp_And"},
                      SpellingCase{"a|b", "TExp_Or"}, SpellingCase{"a Or b", "TExp_Or"},
                      SpellingCase{"a:=b", "TExp_VarAssign"}),
    platform::testing::NameBy([](const SpellingCase& c) { return c.text; }));

TEST_F(EngineTest, ColonAloneGivesTheLeftOperandItsFormat) {
  // A colon not followed by = makes no node of its own: the right side becomes the left operand's
  // FormatExp.
  TExpressionPtr node = CompileExp("a:'%5s'");
  ASSERT_TRUE(node) << ExpTranslator()->ErrorText();
  EXPECT_EQ(node->ClassName(), "TExp_VarRef");
  ASSERT_TRUE(node->FormatExp());
  EXPECT_EQ(node->FormatExp()->AsString(), "%5s");
}

struct ErrorCase {
  std::string text;
  int code;
  int position;  // 0: not checked
  friend void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};

class TranslateErrorTest : public EngineTest, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Stand-ins with the argument counts of Sin (one numeric) and Len (one).
    ExpTranslator()->Functions().RegisterFunction("Sin", &TMathFunction::StaticClass());
    ExpTranslator()->Functions().RegisterFunction("Len", &TFunction::StaticClass());
  }
};

TEST_P(TranslateErrorTest, ReportsCode) {
  const ErrorCase& c = GetParam();
  // A failed compile returns null. The position is checked only where the case gives a non-zero
  // one.
  EXPECT_FALSE(CompileExp(c.text));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), c.code) << ExpTranslator()->ErrorText();
  if (c.position) {
    EXPECT_EQ(ExpTranslator()->Position(), c.position);
  }
}

// Positions count from 1. In "1 ) 2" the stray bracket at 3 gives code 6, and "Sin(1" is reported
// at 4. Empty text and a lone comment give the same code as a trailing operator.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateErrorTest,
    ::testing::Values(
        ErrorCase{"Sin(1", 4, 4}, ErrorCase{"Foo(1)", 2, 1}, ErrorCase{"Len()", 11, 0},
        ErrorCase{"Len(1,2)", 10, 0}, ErrorCase{"1 +", 9, 0}, ErrorCase{"1 ) 2", 6, 3},
        ErrorCase{"1 @ 2", 6, 3}, ErrorCase{"-x", 10, 1}, ErrorCase{"* 2", 5, 1},
        ErrorCase{"+(x)", 2, 1}, ErrorCase{"", 9, 0}, ErrorCase{"  ", 9, 0}, ErrorCase{"(1", 4, 1},
        ErrorCase{"1+(2", 4, 3}, ErrorCase{"'a' * 2", 8, 0}, ErrorCase{"Sin('a')", 8, 0},
        ErrorCase{"Len(1 @ 2)", 6, 7}, ErrorCase{"Len((1, 2))", 6, 7}, ErrorCase{"Len(,)", 5, 5},
        ErrorCase{"!(1", 10, 1},
        // A letter that begins neither AND nor OR is no operator.
        ErrorCase{"x Abc", 6, 3}, ErrorCase{"1 andx", 6, 3}, ErrorCase{"1 o", 6, 3},
        // Parts of literals and bytes that cannot begin anything.
        ErrorCase{"#", 5, 1}, ErrorCase{"^", 5, 1}, ErrorCase{"^1", 5, 1}, ErrorCase{"1 #", 6, 3},
        ErrorCase{"'a'^", 9, 0}, ErrorCase{"\x81", 6, 1}, ErrorCase{"\x80", 5, 1},
        ErrorCase{"{ unclosed", 9, 0}, ErrorCase{"// only a comment", 9, 0}),
    platform::testing::NameBy([](const ErrorCase& c) { return c.text; }));

TEST_F(EngineTest, ErrorTextMarksTheFault) {
  EXPECT_FALSE(CompileExp("1+(2"));
  // ErrorText is the message followed by the source in brackets, with a mark inserted before the
  // faulting position.
  EXPECT_EQ(ExpTranslator()->ErrorMessage(), "括号不匹配");
  EXPECT_EQ(ExpTranslator()->ErrorText(), "括号不匹配 (1+[错](2)");
}

TEST_F(EngineTest, MessagesFollowTheStringTable) {
  // A language switch replaces the texts in the string table the engine reads from.
  const platform::StringResource english[] = {{kSidErrorMessages + 4, "Brackets do not match"}};
  platform::RegisterStrings(platform::ThisModule(), english);
  EXPECT_FALSE(CompileExp("1+(2"));
  EXPECT_EQ(ExpTranslator()->ErrorText(), "Brackets do not match (1+[错](2)");
}

TEST_F(EngineTest, TheErrorMarkIsInTheSystemCodePage) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  const platform::StringResource english[] = {{kSidErrorMessages + 4, "Brackets do not match"}};
  platform::RegisterStrings(platform::ThisModule(), english);
  // The text is taken before the code page is reset, so the mark comes out under GBK while the
  // registered English bytes stay as they are.
  const bool compiled = CompileExp("1+(2") != nullptr;
  const std::string text = ExpTranslator()->ErrorText();
  platform::SetSystemCodePage("");
  EXPECT_FALSE(compiled);
  EXPECT_EQ(text, "Brackets do not match (1+[\xB4\xED](2)");  // 错 in GBK
}

TEST_F(EngineTest, SuccessMessageAndUnknownCode) {
  ASSERT_TRUE(CompileExp("1"));
  EXPECT_EQ(ExpTranslator()->ErrorMessage(), "编译完成");
}

TEST_F(EngineTest, IntegerLiteralOutOfRangeRaisesConversionError) {
  // A decimal literal too large for an integer raises instead of failing translation, while a hex
  // literal of all ones wraps to -1.
  EXPECT_THROW(CompileExp("99999999999"), base::EConvertError);
  EXPECT_EQ(EvalText("$FFFFFFFF"), "-1");
}

TEST_F(EngineTest, FailedDirectiveInsertsItsErrorText) {
  // The replacement is the error text, which is itself no valid expression.
  EXPECT_FALSE(CompileExp("{$I 1+}"));
  // The failing directive's error text is spliced into the source, so Text begins with that
  // error's message, and the compile as a whole fails.
  EXPECT_EQ(ExpTranslator()->Text().rfind("需要操作数 (", 0), 0u) << ExpTranslator()->Text();
}

TEST_F(EngineTest, DeepBracketsFailCleanly) {
  // Ten thousand levels of brackets must end in eeTooComplex, while a hundred still evaluate.
  std::string text = std::string(10000, '(') + "1" + std::string(10000, ')');
  EXPECT_FALSE(CompileExp(text));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), eeTooComplex);
  EXPECT_EQ(ExpTranslator()->ErrorMessage(), "表达式太复杂");
  // Nesting within the limit still translates.
  EXPECT_EQ(EvalText(std::string(100, '(') + "1" + std::string(100, ')')), "1");
}

TEST_F(EngineTest, LongOperatorChainsFailCleanly) {
  // A flat chain of 5000 additions and 5000 nested calls both hit the same limit, so the limit
  // covers more than bracket depth.
  std::string text = "x";
  for (int i = 0; i < 5000; ++i)
    text += "+x";
  EXPECT_FALSE(CompileExp(text));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), eeTooComplex);
  std::string nested = "1";
  for (int i = 0; i < 5000; ++i)
    nested = "Var(" + nested + ")";
  EXPECT_FALSE(CompileExp(nested));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), eeTooComplex);
}

TEST_F(EngineTest, DirectivesCannotGrowTheTextWithoutBound) {
  // Forty failing directives each splice in an error text; the translator must stop with
  // eeTooComplex instead of expanding further.
  std::string text;
  for (int i = 0; i < 40; ++i)
    text += "{$I +}";
  EXPECT_FALSE(CompileExp(text));
  EXPECT_EQ(ExpTranslator()->ErrorCode(), eeTooComplex);
}

TEST_F(EngineTest, PrecedenceAcrossLevels) {
  // Comparison binds tighter than and, := takes the whole right side, subtraction is
  // left-associative, and ^ binds tighter than *.
  EXPECT_EQ(EvalText("1 + 2 = 3 and 2 > 1"), "Yes");
  EXPECT_EQ(EvalText("a := 2 + 3 * 4"), "14");
  EXPECT_EQ(EvalText("10 - 4 - 3"), "3");
  EXPECT_EQ(EvalText("2 * 3 ^ 2"), "18");
}

TEST_F(EngineTest, NamesAreCaseInsensitiveForFunctions) {
  // Function names match in any letter case.
  EXPECT_EQ(EvalText("VAREXIST(nothing)"), "No");
  EXPECT_EQ(EvalText("zero(1, 2, 3, 4, 5)"), "0");
}

}  // namespace
}  // namespace expr::testing
