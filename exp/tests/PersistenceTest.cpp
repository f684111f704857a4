#include <gtest/gtest.h>

#include <string>

#include "base/Exceptions.h"
#include "base/objects/Persistence.h"
#include "base/objects/Stream.h"
#include "base/objects/tests/PersistenceTestSupport.h"
#include "exp/tests/EngineFixture.h"
#include "platform/tests/TestNames.h"

namespace expr::testing {
namespace {

std::string Saved(const base::TBaseObject& object) {
  base::TMemoryStream stream;
  base::SaveObject(stream, &object);
  return stream.Bytes();
}

template <class T>
std::unique_ptr<T> Loaded(const std::string& bytes) {
  base::TMemoryStream stream(bytes);
  std::unique_ptr<base::TBaseObject> object = base::LoadObject(stream);
  EXPECT_TRUE(object);
  auto typed = base::DowncastOwned<T>(std::move(object));
  EXPECT_TRUE(typed) << "wrong class";
  return typed;
}

class TreeRoundTrip : public EngineTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Eval("a := 1.5");
    Eval("b := 4");
    Eval("s := 'text'");
  }
};

// A translated tree comes back from its stream with the same classes, types, values
// and formats, and evaluates to the same result.
TEST_P(TreeRoundTrip, WrittenTreeReadsBackAndEvaluatesAlike) {
  TExpressionPtr tree = CompileExp(GetParam());
  ASSERT_TRUE(tree) << ExpTranslator()->ErrorText();
  TExpressionPtr copy = Loaded<TExpression>(Saved(*tree));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->ClassName(), tree->ClassName());
  EXPECT_EQ(copy->DataType(), tree->DataType());
  EXPECT_EQ(copy->ArgCount(), tree->ArgCount());
  tree->Evaluate(-1);
  copy->Evaluate(-1);
  EXPECT_EQ(copy->DataType(), tree->DataType());
  EXPECT_EQ(copy->AsString(), tree->AsString());
  // Evaluated, the two write the same bytes.
  EXPECT_EQ(Saved(*copy), Saved(*tree));
}

INSTANTIATE_TEST_SUITE_P(Texts, TreeRoundTrip,
                         ::testing::Values("1+2*3", "a*b+1", "(a+b)*(a-b)/2", "a^2+b^2", "'It''s'",
                                           "#65#66", "''", "s + '!'", "a > b", "1/3.0", "Yes",
                                           "undefined", "b : '[%5d]'", "a : '%.3f' + 1",
                                           "Zero(1, a, b, 4)", "c := b * 2",
                                           "VarExist(a) and a > 1"),
                         platform::testing::TextName());

struct ValueCase {
  const char* name;
  TExpDataType type;
  void (*set)(TExpression&);
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class ValueRoundTrip : public EngineTest, public ::testing::WithParamInterface<ValueCase> {};

// Every type keeps its whole value, reals and date-times to the last bit.
TEST_P(ValueRoundTrip, ConstantKeepsItsTypeAndValue) {
  const ValueCase& c = GetParam();
  TExpression node;
  node.SetDataType(c.type);
  c.set(node);
  TExpressionPtr copy = Loaded<TExpression>(Saved(node));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->DataType(), c.type);
  EXPECT_EQ(copy->AsString(), node.AsString());
  EXPECT_EQ(copy->AsReal(), node.AsReal());
  EXPECT_EQ(copy->Stamp(), kNewStamp);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ValueRoundTrip,
    ::testing::Values(
        ValueCase{"Integer", edtInteger, [](TExpression& n) { n.SetAsInteger(-123456); }},
        ValueCase{"Real", edtReal, [](TExpression& n) { n.SetAsReal(1.0L / 3); }},
        ValueCase{"HugeReal", edtReal, [](TExpression& n) { n.SetAsReal(1.1e4000L); }},
        ValueCase{"Boolean", edtBoolean, [](TExpression& n) { n.SetAsBoolean(true); }},
        ValueCase{"Char", edtChar, [](TExpression& n) { n.SetAsChar('\xB0'); }},
        ValueCase{"String", edtString, [](TExpression& n) { n.SetAsString("中文 text"); }},
        ValueCase{"EmptyString", edtString, [](TExpression&) {}},
        ValueCase{"DateTime", edtDateTime,
                  [](TExpression& n) { n.SetAsDateTime(37319.212581018518); }},
        ValueCase{"Undetermined", edtUndetermined, [](TExpression&) {}}),
    platform::testing::CaseName());

TEST_F(EngineTest, BothClonesCopyATree) {
  TExpressionPtr tree = CompileExp("a : '<%s>' + 'x'");
  ASSERT_TRUE(tree);
  // The node's own deep copy and the persistent one through a stream agree.
  TExpressionPtr own = tree->Clone();
  auto streamed =
      base::DowncastOwned<TExpression>(static_cast<const base::TBaseObject&>(*tree).Clone());
  ASSERT_TRUE(streamed);
  tree->Evaluate(-1);
  own->Evaluate(-1);
  streamed->Evaluate(-1);
  EXPECT_EQ(tree->AsString(), "<a>x");
  EXPECT_EQ(own->AsString(), tree->AsString());
  EXPECT_EQ(streamed->AsString(), tree->AsString());
}

TEST_F(EngineTest, VariableListReadsBackWithItsFormulas) {
  TVarList list;
  SetCurrentVarList(&list);
  Eval("x := 2");
  Eval("VarDef('y', x * 10)");
  Eval("name := 'Nimbrel'");
  SetCurrentVarList(GlobalVars());
  std::string bytes = Saved(list);

  std::unique_ptr<TVarList> copy = Loaded<TVarList>(bytes);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->NamesText(), "X\nY\nNAME\n");
  // The formula still follows x: references in a list read from a stream read that list.
  SetCurrentVarList(copy.get());
  ASSERT_TRUE(copy->FindVar("y"));
  EXPECT_EQ(EvalText("y"), "20");
  Eval("x := 3");
  EXPECT_EQ(EvalText("y + 0"), "30");
  EXPECT_EQ(EvalText("name"), "Nimbrel");
  SetCurrentVarList(GlobalVars());
}

TEST_F(EngineTest, StreamedTypeOutsideTheTypesIsRefused) {
  TExpression node;
  node.SetAsInteger(7);
  std::string bytes = Saved(node);
  // "DataType" is followed by its value, a one-byte integer (tag 2, then the byte).
  std::size_t at = bytes.find("DataType");
  ASSERT_NE(at, std::string::npos);
  at += 8;
  ASSERT_EQ(bytes[at], '\x02');
  bytes[at + 1] = '\x07';
  base::TMemoryStream stream(bytes);
  EXPECT_THROW(base::LoadObject(stream), base::EReadError);
}

// A variable list's "List" record that yields no list: a list type without a list class,
// or no strings at all.
struct ListlessCase {
  const char* name;
  void (*container)(base::testing::StreamBytes&);
  friend void PrintTo(const ListlessCase& c, std::ostream* os) { *os << c.name; }
};

class ListlessVariableList : public EngineTest, public ::testing::WithParamInterface<ListlessCase> {
 protected:
  // The variable list up to the end of its list record; its records are not closed.
  std::string Opened() const {
    base::testing::StreamBytes stream;
    stream.Signature().Record("TVarList").EndFields().Record("TListContainer", "List");
    GetParam().container(stream);
    return stream.bytes();
  }
};

// The rest of the stream fails: the half-read list is freed on the way out, and must
// not need the list it never got.
TEST_P(ListlessVariableList, AHalfReadListIsFreedWhenTheStreamEndsEarly) {
  base::TMemoryStream stream(Opened());
  EXPECT_THROW(base::LoadObject(stream), base::EReadError);
}

// Read to the end, the list is an empty one that works like any other.
TEST_P(ListlessVariableList, AWholeStreamGivesAnEmptyWorkingList) {
  std::string bytes = Opened() + std::string(2, '\0');
  std::unique_ptr<TVarList> list = Loaded<TVarList>(bytes);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Count(), 0);
  list->SetVar("x", IntConst(5));
  ASSERT_TRUE(list->FindVar("X"));
  EXPECT_EQ(list->FindVar("X")->AsInteger(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ListlessVariableList,
    ::testing::Values(
        ListlessCase{"UserDefinedType",
                     [](base::testing::StreamBytes& s) {
                       s.Text("ListType", "UserDefine").Integer("ListCount", 1);
                       s.Texts("Strings", {"X"}).EndFields().EndRecord();
                     }},
        ListlessCase{"UserDefinedTypeWithoutStrings",
                     [](base::testing::StreamBytes& s) {
                       s.Text("ListType", "UserDefine").EndFields().EndRecord();
                     }},
        ListlessCase{"NoStrings", [](base::testing::StreamBytes& s) { s.EndFields().EndRecord(); }},
        ListlessCase{"ObjectWithoutStrings",
                     [](base::testing::StreamBytes& s) {
                       s.Integer("ListCount", 1).EndFields();
                       s.Record("TExpression", "Object_0").Integer("DataType", 0);
                       s.EndFields().EndRecord().EndRecord();
                     }}),
    platform::testing::CaseName());

}  // namespace
}  // namespace expr::testing
