/*
 * Exercises TStringList along with the plain TList and TStack: sorting under case rules and
 * duplicate policies, binary-search Find, refusal of positional edits on sorted lists, and index
 * errors. It also covers name=value access, line-break and delimited text, quoting, object
 * ownership and change events. Strings copies a list into a vector so that whole contents compare
 * in one assertion. TTracked's static counter shows which objects a list deletes.
 */
#include "base/StringList.h"

#include <gtest/gtest.h>

#include "base/Exceptions.h"
#include "base/Lists.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

std::vector<std::string> Strings(const TStringList& list) {
  std::vector<std::string> result;
  for (int i = 0; i < list.Count(); ++i) {
    result.push_back(list[i]);
  }
  return result;
}

using Lines = std::vector<std::string>;

// Counts live instances so tests can see what a list frees.
class TTracked : public TObject {
  // alive is shared by every test in the binary, so the count checks hold only if earlier tests
  // left it balanced.
  NIMBREL_CLASS(TTracked, TObject)
  static inline int alive = 0;
  TTracked() { ++alive; }
  ~TTracked() override { --alive; }
};

// Under the default case-insensitive compare and the default duplicate rule, "apple" equals
// "Apple" and is dropped without error. dupError then throws, and dupAccept inserts. Once case
// counts, "apple" sorts right after "Apple".
TEST(StringListTest, SortedListsKeepOrderAndApplyTheDuplicatesRule) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"pear", "Apple", "fig", "apple"}) {
    list.Add(s);
  }
  EXPECT_EQ(Strings(list), (Lines{"Apple", "fig", "pear"}));  // case-insensitive: "apple" ignored

  list.SetDuplicates(TDuplicates::dupError);
  try {
    list.Add("FIG");
    FAIL() << "no error";
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "String list does not allow duplicates");
  }

  list.SetDuplicates(TDuplicates::dupAccept);
  EXPECT_EQ(list.Add("fig"), 1);  // goes before the equal string
  list.SetCaseSensitive(true);
  list.Add("apple");
  EXPECT_EQ(Strings(list), (Lines{"Apple", "apple", "fig", "fig", "pear"}));
}

// The list is "b d d d f". "D" matches at 1 regardless of case. A miss returns false and sets
// index to the insertion point: 4 for "e", 0 for anything before "b", and 5, the Count, past the
// end. IndexOf gives -1 on a miss.
TEST(StringListTest, FindGivesTheFirstMatchOrTheInsertionPoint) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(TDuplicates::dupAccept);
  for (const char* s : {"b", "d", "d", "d", "f"}) {
    list.Add(s);
  }
  int index = -1;
  EXPECT_TRUE(list.Find("D", index));
  EXPECT_EQ(index, 1);  // accepted duplicates: some match, here the first of the run
  EXPECT_FALSE(list.Find("e", index));
  EXPECT_EQ(index, 4);
  EXPECT_FALSE(list.Find("a", index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.Find("z", index));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(list.IndexOf("F"), 4);
  EXPECT_EQ(list.IndexOf("c"), -1);
}

// SetSorted sorts the existing items at once. Insert, Put and Move then throw, and the refused
// Move removes nothing.
TEST(StringListTest, SortedListsRefusePositionalChanges) {
  TStringList list;
  list.Add("b");
  list.Add("a");
  list.SetSorted(true);
  EXPECT_EQ(Strings(list), (Lines{"a", "b"}));
  EXPECT_THROW(list.Insert(0, "c"), EStringListError);
  EXPECT_THROW(list.Put(0, "c"), EStringListError);
  EXPECT_THROW(list.Move(0, 1), EStringListError);
  EXPECT_EQ(Strings(list), (Lines{"a", "b"}));  // nothing lost by the refused move
}

// Each message names the bad index, and for Exchange it is the bad one of the two. Insert accepts
// Count as a position, so only positions past it fail.
TEST(StringListTest, IndexErrorsNameTheIndex) {
  TStringList list;
  list.Add("x");
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{
           {[&] { list.Get(1); }, "List index out of bounds (1)"},
           {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
           {[&] { list.Delete(3); }, "List index out of bounds (3)"},
           {[&] { list.Insert(2, "y"); }, "List index out of bounds (2)"},
           {[&] { list.GetObject(5); }, "List index out of bounds (5)"},
           {[&] { list.Exchange(0, 7); }, "List index out of bounds (7)"},
       }) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EStringListError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  list.Insert(1, "y");  // inserting at Count appends
  EXPECT_EQ(Strings(list), (Lines{"x", "y"}));
}

// Names match regardless of case, and a line splits at its first separator, so "Path=a=b" has the
// value "a=b". SetValue replaces an existing value and appends a new pair. An empty value deletes
// the line, which brings 6 lines back to 5.
TEST(StringListTest, NameValueAccess) {
  TStringList list;
  list.SetText("Host=alpha\r\nport=21\r\nnoseparator\r\nEmpty=\r\nPath=a=b\r\n");
  EXPECT_EQ(list.IndexOfName("PORT"), 1);
  EXPECT_EQ(list.IndexOfName("noseparator"), -1);
  EXPECT_EQ(list.Values("host"), "alpha");
  EXPECT_EQ(list.Values("Path"), "a=b");
  EXPECT_EQ(list.Values("Empty"), "");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.Names(4), "Path");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(2), "");  // no separator: no value, nothing cut off

  list.SetValue("port", "22");
  EXPECT_EQ(list[1], "port=22");
  list.SetValue("New", "1");
  EXPECT_EQ(list[5], "New=1");
  list.SetValue("host", "");
  EXPECT_EQ(list.IndexOfName("Host"), -1);
  EXPECT_EQ(list.Count(), 5);

  list.SetNameValueSeparator(':');
  list.SetText("a:1");
  EXPECT_EQ(list.Values("A"), "1");
}

// \r\n, \n and \r each end a line. A trailing break adds no empty line, and an empty text gives no
// lines. Text ends every line with \r\n, the last one included.
TEST(StringListTest, TextSplitsAtEveryLineBreakForm) {
  struct Case {
    std::string text;
    Lines lines;
  };
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"a", {"a"}},
           {"a\r\nb\r\n", {"a", "b"}},
           {"a\nb\rc\r\n\r\nd", {"a", "b", "c", "", "d"}},
           {"\n", {""}},
       }) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Strings(list), c.lines) << c.text;
  }
  TStringList list;
  list.SetText("a\nb");
  EXPECT_EQ(list.Text(), "a\r\nb\r\n");
}

struct DelimitedCase {
  Lines lines;
  std::string text;
  friend void PrintTo(const DelimitedCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.text);
  }
};
class CommaTextTest : public ::testing::TestWithParam<DelimitedCase> {};

// Round trip: CommaText must produce the given text, and SetCommaText must read that text back
// into the same lines.
TEST_P(CommaTextTest, QuotesWhatNeedsItAndReadsItBack) {
  const DelimitedCase& c = GetParam();
  TStringList list;
  for (const std::string& s : c.lines) {
    list.Add(s);
  }
  EXPECT_EQ(list.CommaText(), c.text);
  TStringList back;
  back.SetCommaText(c.text);
  EXPECT_EQ(Strings(back), c.lines);
}

// Items are quoted when they are empty or hold blanks, tabs, commas or quotes, and embedded quotes
// are doubled. An empty item between others stays unquoted ("a,,b") while a lone empty item is
// quoted. Multibyte text passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, CommaTextTest,
                         ::testing::Values(DelimitedCase{{}, ""}, DelimitedCase{{""}, "\"\""},
                                           DelimitedCase{{"a", "b", "c"}, "a,b,c"},
                                           DelimitedCase{{"a b", "c"}, "\"a b\",c"},
                                           DelimitedCase{{"x,y", "say \"hi\""},
                                                         "\"x,y\",\"say \"\"hi\"\"\""},
                                           DelimitedCase{{"a", "", "b"}, "a,,b"},
                                           DelimitedCase{{"tab\there"}, "\"tab\there\""},
                                           DelimitedCase{{"中文", "b"}, "中文,b"}),
                         platform::testing::NameBy([](const DelimitedCase& c) { return c.text; }));

// Reading accepts more than writing produces. Blanks outside quotes separate items and are
// trimmed, and a trailing comma adds an empty item. An unclosed quote runs to the end, and text
// after a closing quote starts a new item.
TEST(StringListTest, CommaTextReadsTheClassLibraryForms) {
  struct Case {
    std::string text;
    Lines lines;
  };
  for (const Case& c : std::vector<Case>{
           {"a b,c", {"a", "b", "c"}},  // an unquoted blank separates too
           {"  a , b  ", {"a", "b"}},
           {"a,", {"a", ""}},
           {"\"open", {"open"}},
           {"\"a\"b", {"a", "b"}},
       }) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(Strings(list), c.lines) << c.text;
  }
}

// The delimiter and quote character apply only to DelimitedText. CommaText still splits on commas,
// so "b;c" needs no quotes there, and the single quote in "it's" is left unquoted.
TEST(StringListTest, DelimitedTextUsesTheListsOwnCharacters) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetDelimitedText("a;'b;c';'it''s'");
  EXPECT_EQ(Strings(list), (Lines{"a", "b;c", "it's"}));
  EXPECT_EQ(list.DelimitedText(), "a;'b;c';'it''s'");
  EXPECT_EQ(list.CommaText(), "a,b;c,it's");
}

// Move and Exchange carry each string's object along with it. Assign replaces the old contents and
// shares the object pointers. AddStrings of a list onto itself doubles 3 lines to 6, and Assign to
// itself changes nothing.
TEST(StringListTest, MoveExchangeAndAddStringsCarryObjects) {
  TTracked one;
  TTracked two;
  TStringList list;
  list.AddObject("one", &one);
  list.AddObject("two", &two);
  list.Add("three");
  list.Move(0, 2);
  EXPECT_EQ(Strings(list), (Lines{"two", "three", "one"}));
  EXPECT_EQ(list.GetObject(2), &one);
  list.Exchange(0, 1);
  EXPECT_EQ(list.GetObject(1), &two);

  TStringList copy;
  copy.Add("old");
  copy.Assign(list);
  EXPECT_EQ(Strings(copy), Strings(list));
  EXPECT_EQ(copy.GetObject(2), &one);  // a plain list shares the objects
  copy.AddStrings(copy);
  EXPECT_EQ(copy.Count(), 6);
  copy.Assign(copy);
  EXPECT_EQ(copy.Count(), 6);
}

// An owning list deletes the object of each line it removes, through Delete, Clear or its
// destructor, while Move keeps all three alive. A plain list only drops the pointer, so kept
// survives.
TEST(StringListTest, OwningListsFreeOnDeleteClearAndDestruction) {
  {
    TStringList list(/*ownsObjects=*/true);
    list.AddObject("a", new TTracked);
    list.AddObject("b", new TTracked);
    list.AddObject("c", new TTracked);
    list.Move(0, 2);
    EXPECT_EQ(TTracked::alive, 3);
    list.Delete(0);
    EXPECT_EQ(TTracked::alive, 2);
    list.Clear();
    EXPECT_EQ(TTracked::alive, 0);
    list.AddObject("d", new TTracked);
  }
  EXPECT_EQ(TTracked::alive, 0);
  TTracked kept;
  {
    TStringList list;
    list.AddObject("shared", &kept);
    list.Delete(0);
  }
  EXPECT_EQ(TTracked::alive, 1);
}

// Nested BeginUpdate/EndUpdate brackets hold back OnChange until the outer EndUpdate, which fires
// it once for the Add and the Delete together. SetCommaText counts as a single change, and an
// empty bracket fires nothing.
TEST(StringListTest, ChangeEventsFireOncePerUpdateBracket) {
  TStringList list;
  int changes = 0;
  int changing = 0;
  list.OnChange = [&](TStringList&) { ++changes; };
  list.OnChanging = [&](TStringList&) { ++changing; };
  list.Add("a");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(changing, 1);
  list.BeginUpdate();
  list.Add("b");
  list.BeginUpdate();
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);
  list.SetCommaText("x,y,z");
  EXPECT_EQ(changes, 3);
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(changes, 3);
}

// The compare returns the difference in length, so shorter strings sort first. JoinList treats a
// null list as empty, and an empty separator simply concatenates.
TEST(StringListTest, CustomSortAndJoinList) {
  TStringList list;
  list.SetCommaText("ccc,a,bb");
  list.CustomSort([](const TStringList& l, int a, int b) {
    return static_cast<int>(l[a].size()) - static_cast<int>(l[b].size());
  });
  EXPECT_EQ(JoinList(&list, ", "), "a, bb, ccc");
  EXPECT_EQ(JoinList(nullptr, ","), "");
  EXPECT_EQ(JoinList(&list, ""), "abbccc");
}

// TStack pops in reverse push order and throws EListError when empty. The owning TList deletes the
// removed object, so alive is 3: a, b and the one item left. That item is also why index 1 is out
// of bounds.
TEST(ListTest, PlainListAndStack) {
  TTracked a;
  TTracked b;
  TStack stack;
  stack.Push(&a);
  stack.Push(&b);
  EXPECT_EQ(stack.Peek(), &b);
  EXPECT_EQ(stack.Pop(), &b);
  EXPECT_EQ(stack.Pop(), &a);
  EXPECT_THROW(stack.Pop(), EListError);

  TList owning(/*ownsObjects=*/true);
  owning.Add(new TTracked);
  owning.Add(new TTracked);
  owning.Move(0, 1);
  owning.Delete(0);
  EXPECT_EQ(TTracked::alive, 3);
  try {
    owning.Get(1);
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (1)");
  }
}

}  // namespace
}  // namespace base
