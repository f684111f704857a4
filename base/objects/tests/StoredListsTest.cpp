/*
 * Tests the object-owning string lists and the configuration and update records built on them.
 * TCounted raises a static counter when it is built and lowers it when it is destroyed, so each
 * test can check how many owned objects a list still holds, has freed or has cloned. Streaming is
 * checked by saving an object to bytes with SavedBytes, loading those bytes back with LoadBytes
 * and downcasting the result. The fixture registers the base classes and TCounted before each test
 * and unregisters the base classes afterwards. The tests expect the counters to start at zero, so
 * every test must free every counted object it makes.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/objects/OrvClass.h"
#include "base/objects/tests/PersistenceTestSupport.h"
#include "platform/CodePage.h"

namespace base {
namespace {

using testing::Hex;
using testing::LoadBytes;
using testing::SavedBytes;
using testing::ScopedClasses;

// A persistent test object whose only declared field is Value; Value is also the number the
// ownership tests read back to tell objects apart.
class TCounted : public TBaseObject {
  NIMBREL_CLASS(TCounted, TBaseObject)
  static inline int alive = 0;
  int32_t Value = 0;
  TCounted() { ++alive; }
  ~TCounted() override { --alive; }
  void DefineFields(FieldMode mode, FieldVisitor& visitor) override {
    FieldDeclarer(mode, visitor).Value("Value", FieldKind::Integer, Value, Value != 0);
  }
};

class StoredListsTest : public ::testing::Test {
 protected:
  StoredListsTest() { RegisterBaseClasses(); }
  ~StoredListsTest() override { UnregisterBaseClasses(); }
  // Keeps TCounted registered for the whole fixture; the stream round trip of a stored list has to
  // rebuild its items by class.
  ScopedClasses counted{&TCounted::StaticClass()};
};

// Each call raises TCounted::alive by one until the returned object is freed.
std::unique_ptr<TCounted> Counted(int value) {
  auto object = std::make_unique<TCounted>();
  object->Value = value;
  return object;
}

TEST_F(StoredListsTest, OwnedListFreesOnDeleteButNotOnMove) {
  {
    TOwnedStringList list;
    list.AddObject("a", Counted(1));
    list.AddObject("b", Counted(2));
    list.AddObject("c", Counted(3));
    // Moving item 2 to index 0 gives the order c, a, b, so index 0 now holds Value 3; the count
    // stays at 3 because a move neither frees nor copies an object.
    list.Move(2, 0);
    EXPECT_EQ(TCounted::alive, 3);
    EXPECT_EQ(dynamic_cast<TCounted&>(*list.GetObject(0)).Value, 3);
    // Deleting index 1 removes "a" and frees its object, which drops the count from 3 to 2.
    list.Delete(1);
    EXPECT_EQ(TCounted::alive, 2);
  }
  // Destroying the list frees the two objects it still owned.
  EXPECT_EQ(TCounted::alive, 0);
}

TEST_F(StoredListsTest, AssigningOwnedListsClonesPersistentObjects) {
  auto second = std::make_unique<TOwnedStringList>();
  {
    TOwnedStringList first;
    first.AddObject("x", Counted(7));
    first.AddObject("none", nullptr);
    second->AddObject("old", Counted(1));
    // Assign clears the target, freeing "old" with its object, then gives it a clone of the
    // TCounted holding 7; the null entry comes across as null.
    second->Assign(first);
    EXPECT_EQ(TCounted::alive, 2);  // the old object went with the old string
    // Different addresses show a clone was made, not a pointer shared by two owners.
    EXPECT_NE(second->GetObject(0), first.GetObject(0));
  }
  // Only the clone owned by second outlives first.
  EXPECT_EQ(TCounted::alive, 1);
  ASSERT_EQ(second->Count(), 2);
  EXPECT_EQ(dynamic_cast<TCounted&>(*second->GetObject(0)).Value, 7);
  EXPECT_EQ(second->GetObject(1), nullptr);
}

// An object that cannot be cloned would end up owned by two lists and freed twice.
class TPlainCounted : public TObject {
 public:
  // Counts live instances like TCounted::alive, but this class is not persistent, so a list cannot
  // clone it.
  static inline int alive = 0;
  TPlainCounted() { ++alive; }
  ~TPlainCounted() override { --alive; }
};

// Each copy reaches "x" first and clones it, then meets a plain object and must throw. The clone
// is expected to be freed and the target left exactly as it was.
TEST_F(StoredListsTest, CopyingAnObjectThatIsNotPersistentIsRefusedAndChangesNothing) {
  struct Copy {
    const char* name;
    void (*copy)(TOwnedStringList& target, const TOwnedStringList& source);
  };
  // The third entry copies the target into itself; it ignores its source argument, and the loop
  // passes target as its source.
  const Copy copies[] = {
      {"AddStrings", [](TOwnedStringList& t, const TOwnedStringList& s) { t.AddStrings(s); }},
      {"Assign", [](TOwnedStringList& t, const TOwnedStringList& s) { t.Assign(s); }},
      {"AddStringsOfItself", [](TOwnedStringList& t, const TOwnedStringList&) { t.AddStrings(t); }},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    {
      TOwnedStringList source;
      source.AddObject("x", Counted(7));
      source.AddObject("plain", std::make_unique<TPlainCounted>());
      TOwnedStringList target;
      target.AddObject("old", std::make_unique<TPlainCounted>());
      // In the self copy the only item is a plain object, so the copy fails on its first item.
      TOwnedStringList& from = std::string_view(c.name) == "AddStringsOfItself" ? target : source;
      EXPECT_THROW(c.copy(target, from), EListError);
      // Whichever operation threw, the target still holds only its own "old" item.
      ASSERT_EQ(target.Count(), 1);
      EXPECT_EQ(target.Get(0), "old");
      EXPECT_EQ(TCounted::alive, 1);  // no clone is left behind
      // One plain object sits in source and one in target; neither was duplicated.
      EXPECT_EQ(TPlainCounted::alive, 2);
    }
    // Leaving the scope frees everything, so the next operation starts at zero again.
    EXPECT_EQ(TCounted::alive, 0);
    EXPECT_EQ(TPlainCounted::alive, 0);
  }
}

TEST_F(StoredListsTest, StoredListStreamsItsItemsAndAssignsAsAList) {
  TStoredStrList stored;
  stored.SetAutoItemCaption(true);
  // release() hands the list a raw pointer that it takes over; KeptListsAreNeverEmptied shows
  // FreeFields freeing an object added this way.
  stored.AddObject("one", Counted(1).release());
  stored.AddObject("two", nullptr);
  // Saves the list and loads it back; the downcast result is checked for null before it is used.
  auto back = DowncastOwned<TStoredStrList>(LoadBytes(SavedBytes(&stored)));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->AutoItemCaption());
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Get(1), "two");
  EXPECT_EQ(dynamic_cast<TCounted&>(*back->GetObject(0)).Value, 1);
  // IndexOf finds "two" when asked for "TWO", so the search ignores case.
  EXPECT_EQ(back->IndexOf("TWO"), 1);

  TStringList plain;
  plain.Assign(stored);
  // A plain list takes only the strings, and Text ends every item, the last one included, with
  // CRLF.
  EXPECT_EQ(plain.Text(), "one\r\ntwo\r\n");
  TStoredStrList fromPlain;
  // With the object at index 0 cleared, assigning the plain list to a stored list still brings
  // over both strings.
  plain.PutObject(0, nullptr);
  fromPlain.Assign(plain);
  EXPECT_EQ(fromPlain.Count(), 2);
}

TEST_F(StoredListsTest, ExitPromptIsWrittenOnlyWhenFalse) {
  TAppCfgInfo info;
  info.AppName = "app";
  std::string bytes = SavedBytes(&info);
  // With ExitPrompt left at true and every field except AppName empty, the stream holds only the
  // header, the class name and AppName.
  EXPECT_EQ(bytes, Hex("54504630 0B") + "TAppCfgInfo" + Hex("00 07") + "AppName" +
                       Hex("06 03 617070 00 00"));
  auto back = DowncastOwned<TAppCfgInfo>(LoadBytes(bytes));
  EXPECT_TRUE(back->ExitPrompt);

  info.ExitPrompt = false;
  bytes = SavedBytes(&info);
  // Once ExitPrompt is false its name appears in the stream, and loading the bytes brings back
  // false.
  EXPECT_NE(bytes.find(Hex("0A") + "ExitPrompt" + Hex("08")), std::string::npos);
  EXPECT_FALSE(DowncastOwned<TAppCfgInfo>(LoadBytes(bytes))->ExitPrompt);
}

// A stream that carries the older class name still loads, as a TAppCfgInfo.
TEST_F(StoredListsTest, TheOldClassNameYieldsTheConfigurationRecord) {
  std::string bytes =
      Hex("54504630 0E") + "TOrvMISCfgInfo" + Hex("00 08") + "AppTitle" + Hex("06 01 54 00 00");
  auto info = DowncastOwned<TAppCfgInfo>(LoadBytes(bytes));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->AppTitle, "T");
  EXPECT_EQ(info->ClassName(), "TAppCfgInfo");
}

// LoadDefaults reports success, puts HELP/ and DATA/ under FolderHost (which ends in '/') and
// picks a ShortName of one to eight characters.
TEST_F(StoredListsTest, LoadDefaultsFillsTheProgramsFolders) {
  TAppCfgInfo info;
  EXPECT_TRUE(info.LoadDefaults());
  ASSERT_FALSE(info.FolderHost.empty());
  EXPECT_EQ(info.FolderHost.back(), '/');
  EXPECT_EQ(info.FolderHelp, info.FolderHost + "HELP/");
  EXPECT_EQ(info.FolderData, info.FolderHost + "DATA/");
  EXPECT_EQ(info.HelpExt, "HLP");
  EXPECT_LE(info.ShortName.size(), 8u);
  EXPECT_FALSE(info.ShortName.empty());
}

TEST_F(StoredListsTest, ParameterTableStreamsUnderItsChineseName) {
  TAppCfgParams params;
  params.Params().Add("a=1");
  params.Params().Add("b=2");
  std::string bytes = SavedBytes(&params);
  // The property name stands just before the class name of the list it holds; the bytes between
  // them are fixed by the stream format.
  EXPECT_NE(bytes.find(std::string("\x09") + "参数表" + Hex("01 06 0D") + "OrvStringList"),
            std::string::npos);
  auto back = DowncastOwned<TAppCfgParams>(LoadBytes(bytes));
  EXPECT_EQ(back->Params().Values("b"), "2");
  TStringList target;
  // Assigning the record to a string list copies its two parameter lines.
  target.Assign(params);
  EXPECT_EQ(target.Count(), 2);
}

// Streams written on a Chinese system carry the name in GBK; ours carry it in the
// code page of the system that wrote them.
TEST_F(StoredListsTest, ParameterTableReadsItsNameInEitherFormAndWritesTheCodePagesForm) {
  // Sets the system code page for one scope and undoes the change on destruction, so later tests
  // do not run under the page set here.
  struct CodePageScope {
    explicit CodePageScope(const char* name) { EXPECT_TRUE(platform::SetSystemCodePage(name)); }
    ~CodePageScope() { platform::SetSystemCodePage(""); }
  };
  // Both forms carry a length byte followed by the name's bytes; gbkName is the GBK form.
  const std::string utf8Name = std::string("\x09") + "参数表";
  const std::string gbkName = Hex("06 B2 CE CA FD B1 ED");
  TAppCfgParams params;
  params.Params().Add("a=1");
  params.Params().Add("b=2");
  std::string utf8Bytes;
  {
    CodePageScope utf8("UTF-8");
    utf8Bytes = SavedBytes(&params);
  }
  const std::size_t at = utf8Bytes.find(utf8Name);
  ASSERT_NE(at, std::string::npos);
  std::string gbkBytes = utf8Bytes;
  // The GBK stream differs from the UTF-8 stream only in the name, so any other difference would
  // make the comparisons below fail.
  gbkBytes.replace(at, utf8Name.size(), gbkName);

  for (const char* codePage : {"UTF-8", "GBK"}) {
    CodePageScope scope(codePage);
    // Saving writes the name in the form of the current code page.
    EXPECT_EQ(SavedBytes(&params), std::string_view(codePage) == "GBK" ? gbkBytes : utf8Bytes)
        << codePage;
    // Loading accepts both forms under either code page.
    for (const std::string& bytes : {utf8Bytes, gbkBytes}) {
      auto back = DowncastOwned<TAppCfgParams>(LoadBytes(bytes));
      ASSERT_NE(back, nullptr) << codePage;
      EXPECT_EQ(back->Params().Count(), 2) << codePage;
      EXPECT_EQ(back->Params().Values("b"), "2") << codePage;
    }
  }
}

TEST_F(StoredListsTest, ProductUpdateCarriesFileAndRegistryRecords) {
  TProductUpdateInfo product;
  EXPECT_GT(product.ProdDate, 36526);  // after 2000-01-01
  product.ProdName = "Nimbrel";
  auto file = std::make_unique<TFileUpdateInfo>();
  file->SrcFileName = "a.bin";
  file->Mode = 2;
  file->SrcSize = 1024;
  file->SrcDate = 38000.25;
  product.Files().AddObject("a.bin", file.release());
  auto reg = std::make_unique<TRegUpdateInfo>();
  reg->Path = "HKEY_CURRENT_USER\\Software\\Nimbrel";
  reg->KeyValue = Variant::Integer(5);
  product.Regs().AddObject("r", reg.release());
  product.WebPage().Add("http://localhost/");

  // Makes a complete copy of the product record, with its nested file and registry records and its
  // web page list.
  auto back = DowncastOwned<TProductUpdateInfo>(CloneAs(product));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ProdName, "Nimbrel");
  EXPECT_EQ(back->ProdDate, product.ProdDate);
  ASSERT_EQ(back->Files().Count(), 1);
  auto& backFile = dynamic_cast<TFileUpdateInfo&>(*back->Files().GetObject(0));
  EXPECT_EQ(backFile.SrcFileName, "a.bin");
  EXPECT_EQ(backFile.Mode, 2);
  EXPECT_EQ(backFile.SrcSize, 1024);
  EXPECT_EQ(backFile.SrcDate, 38000.25);
  auto& backReg = dynamic_cast<TRegUpdateInfo&>(*back->Regs().GetObject(0));
  EXPECT_EQ(backReg.KeyValue, Variant::Integer(5));
  EXPECT_EQ(back->WebPage().Text(), "http://localhost/\r\n");
  // A list that was never filled stays empty in the copy.
  EXPECT_EQ(back->ObjNames().Count(), 0);
}

// Lists that the records' accessors promise stay there whatever empties the fields:
// free mode, or a stream whose list record yields no list.
TEST_F(StoredListsTest, KeptListsAreNeverEmptied) {
  TStoredStrList stored;
  stored.AddObject("a", Counted(1).release());
  // FreeFields empties the list and frees the TCounted it owned, but the list stays usable, as the
  // next add shows.
  stored.FreeFields();
  EXPECT_EQ(stored.Count(), 0);
  EXPECT_EQ(TCounted::alive, 0);
  stored.AddObject("b", nullptr);
  EXPECT_EQ(stored.Count(), 1);

  TAppCfgParams params;
  params.Params().Add("x");
  params.FreeFields();
  EXPECT_EQ(params.Params().Count(), 0);

  TProductUpdateInfo product;
  product.Files().AddObject("f", std::make_unique<TFileUpdateInfo>().release());
  product.WebPage().Add("w");
  product.FreeFields();
  // All four lists are empty after FreeFields, and each accessor still returns a list that can be
  // used.
  EXPECT_EQ(product.Files().Count() + product.Regs().Count() + product.WebPage().Count() +
                product.ObjNames().Count(),
            0);
}

TEST_F(StoredListsTest, NullVariantIsNotWritten) {
  TRegUpdateInfo reg;
  reg.KeyValue = Variant::Null();
  EXPECT_EQ(SavedBytes(&reg).find("KeyValue"), std::string::npos);
  // A default-constructed Variant is not Null and is written.
  reg.KeyValue = Variant();
  EXPECT_NE(SavedBytes(&reg).find("KeyValue"), std::string::npos);
}

}  // namespace
}  // namespace base
