/*
 * Tests that objects survive a trip through the object stream. SavedBytes and LoadBytes wrap
 * SaveObject and LoadObject around a memory stream, and Written captures the bytes of a single
 * TObjWriter call, so each test can compare writer output with hand-written hex built from the
 * value-tag table. The fixture registers the test classes for each test, because the reader
 * creates each record's object by looking up its class name. Damaged or hostile streams are built
 * by splicing bytes or with StreamBytes, and the tests expect EStreamError or EFilerError subtypes
 * carrying exact message texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/Lists.h"
#include "base/Scramble.h"
#include "base/objects/ListContainer.h"
#include "base/objects/OwnedStringList.h"
#include "base/objects/StoredStrList.h"
#include "base/objects/tests/PersistenceTestSupport.h"
#include "platform/CodePage.h"
#include "platform/tests/TestNames.h"

namespace base {
namespace {

using testing::Hex;
using testing::LoadBytes;
using testing::SavedBytes;
using testing::ScopedClasses;
using testing::ToHex;
using testing::Written;

// No fields are declared, so a record of this class holds only its class name, its object name and
// the two Null terminators.
class TEmpty : public TBaseObject {
  NIMBREL_CLASS(TEmpty, TBaseObject)
};

// Caption and Value are stored only when they differ from their defaults, because the last
// argument of each declaration is the condition for writing the field.
class TItem : public TBaseObject {
  NIMBREL_CLASS(TItem, TBaseObject)
  std::string Caption;
  int32_t Value = 0;
  void DefineFields(FieldMode mode, FieldVisitor& visitor) override {
    // The base declarations run first, so inherited fields are visited before this class's own
    // fields.
    TBaseObject::DefineFields(mode, visitor);
    FieldDeclarer fields(mode, visitor);
    fields.Value("Caption", FieldKind::String, Caption, !Caption.empty());
    fields.Value("Value", FieldKind::Integer, Value, Value != 0);
  }
};

// One field of every kind, always written.
class TAllKinds : public TBaseObject {
  NIMBREL_CLASS(TAllKinds, TBaseObject)
  std::unique_ptr<TItem> Child;
  std::unique_ptr<TList> Objects;
  std::string Text, Secret, Buffer, Short;
  std::unique_ptr<TOwnedStringList> Lines;
  uint8_t Colour = 0;
  int32_t I9 = 0, I12 = 0;
  int8_t I10 = 0;
  int16_t I11 = 0;
  uint8_t U13 = 0, B17 = 0;
  uint16_t U14 = 0, B18 = 0;
  uint32_t U15 = 0, B19 = 0;
  bool B16 = false;
  char C20 = 0;
  double R21 = 0, D23 = 0, T26 = 0, T27 = 0, T28 = 0;
  float F22 = 0;
  long double E24 = 0;
  int64_t I25 = 0;
  uint8_t S29 = 0;
  uint16_t S30 = 0;
  uint32_t S31 = 0;
  uint64_t S32 = 0;
  // Set128 and Set256 are backed by 16- and 32-byte arrays, one bit per member, which matches 128
  // and 256 bits.
  std::array<uint8_t, 16> S33{};
  std::array<uint8_t, 32> S34{};
  Variant V37;
  // P38 is declared with the Bytes kind, so the whole struct is stored as raw memory: a Binary
  // tag, a length of 8 and two little-endian int32 values.
  struct Point {
    int32_t x, y;
    // The defaulted comparison lets EXPECT_EQ compare points after a round trip.
    bool operator==(const Point&) const = default;
  } P38{};

  void DefineFields(FieldMode mode, FieldVisitor& visitor) override {
    TBaseObject::DefineFields(mode, visitor);
    FieldDeclarer f(mode, visitor);
    // Object-valued fields pass a null check as their write condition, so an absent child or list
    // produces no field at all, while every value field below passes true.
    f.Object("Child", FieldKind::Object, Child, Child != nullptr);
    f.Object("Objects", FieldKind::ObjectList, Objects, Objects != nullptr);
    f.Value("Text", FieldKind::String, Text, true);
    f.Value("Secret", FieldKind::ScrambledString, Secret, true);
    f.Object("Lines", FieldKind::StringList, Lines, Lines != nullptr);
    f.Value("Buffer", FieldKind::CharBuffer, Buffer, true);
    // An enumeration is stored by name from the comma list. Colour 2 picks the third name, which
    // is why the tests search for a String value at that position.
    f.Enumeration("Colour", Colour, "Red,Green,Blue", true);
    f.Value("I9", FieldKind::Integer, I9, true);
    f.Value("I10", FieldKind::Int8, I10, true);
    f.Value("I11", FieldKind::Int16, I11, true);
    f.Value("I12", FieldKind::Int32, I12, true);
    f.Value("U13", FieldKind::UInt8, U13, true);
    f.Value("U14", FieldKind::UInt16, U14, true);
    f.Value("U15", FieldKind::UInt32, U15, true);
    f.Value("B16", FieldKind::Boolean, B16, true);
    f.Value("B17", FieldKind::ByteBool, B17, true);
    f.Value("B18", FieldKind::WordBool, B18, true);
    f.Value("B19", FieldKind::LongBool, B19, true);
    f.Value("C20", FieldKind::Char, C20, true);
    f.Value("R21", FieldKind::Real, R21, true);
    f.Value("F22", FieldKind::Single, F22, true);
    f.Value("D23", FieldKind::Double, D23, true);
    f.Value("E24", FieldKind::Extended, E24, true);
    f.Value("I25", FieldKind::Int64, I25, true);
    f.Value("T26", FieldKind::DateTime, T26, true);
    f.Value("T27", FieldKind::Date, T27, true);
    f.Value("T28", FieldKind::Time, T28, true);
    f.Value("S29", FieldKind::Set8, S29, true);
    f.Value("S30", FieldKind::Set16, S30, true);
    f.Value("S31", FieldKind::Set32, S31, true);
    f.Value("S32", FieldKind::Set64, S32, true);
    f.Value("S33", FieldKind::Set128, S33, true);
    f.Value("S34", FieldKind::Set256, S34, true);
    f.Value("Short", FieldKind::ShortString, Short, true);
    f.Value("V37", FieldKind::Variant, V37, true);
    f.Value("P38", FieldKind::Bytes, P38, true);
  }
};

class PersistenceTest : public ::testing::Test {
 protected:
  // Any class whose record is read has to be in this list; an unregistered name makes the reader
  // raise "Class <name> not found", as the damaged-stream cases show.
  ScopedClasses classes{&TEmpty::StaticClass(), &TItem::StaticClass(), &TAllKinds::StaticClass(),
                        &TListContainer::StaticClass(), &TStoredStrList::StaticClass()};
};

TEST_F(PersistenceTest, ObjectWithoutFieldsIsNamesAndTwoEnds) {
  TEmpty empty;
  // A bare WriteObject call emits the class name as a short name, the object name "e" (length 01),
  // a Null ending the fields and a Null ending the sub-records.
  EXPECT_EQ(ToHex(Written([&](TObjWriter& w) { w.WriteObject(&empty, "e"); })),
            ToHex(Hex("06 54456D707479 | 01 65 | 00 | 00")));
  // SaveObject puts the 4-byte signature in front and writes an empty object name, a single 00
  // length byte.
  EXPECT_EQ(ToHex(SavedBytes(&empty)), ToHex(Hex("54504630 | 06 54456D707479 | 00 | 00 | 00")));
  // A null object produces only a Null tag, with no names at all.
  EXPECT_EQ(ToHex(Written([&](TObjWriter& w) { w.WriteObject(nullptr, "x"); })), "00");
  EXPECT_EQ(LoadBytes(SavedBytes(&empty))->ClassName(), "TEmpty");
}

TEST_F(PersistenceTest, ShortNamesSwitchToTheLongFormAt255) {
  // Length 254 is the largest that fits the one-byte form. A length byte of 255 would be read as
  // the 0xFF long-name mark, so 255 switches to FF followed by a 4-byte little-endian length.
  std::string name254(254, 'n');
  std::string name255(255, 'n');
  EXPECT_EQ(Written([&](TObjWriter& w) { w.WriteShortName(name254); }), Hex("FE") + name254);
  EXPECT_EQ(Written([&](TObjWriter& w) { w.WriteShortName(name255); }),
            Hex("FF FF000000") + name255);
  // Both forms sit back to back, which checks that the reader consumes exactly the 4-byte length
  // and the 255 name bytes before it reads the next length byte, 03.
  TMemoryStream stream(Hex("FF FF000000") + name255 + Hex("03 616263"));
  TObjReader reader(stream);
  EXPECT_EQ(reader.ReadShortName(), name255);
  EXPECT_EQ(reader.ReadShortName(), "abc");
}

struct IntegerCase {
  int64_t value;
  const char* hex;
  friend void PrintTo(const IntegerCase& c, std::ostream* os) { *os << c.value; }
};
class IntegerFormTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerFormTest, PicksTheSmallestTagAndReadsBack) {
  const IntegerCase& c = GetParam();
  // The reader must return the same value whichever tag the writer chose.
  std::string bytes = Written([&](TObjWriter& w) { w.WriteInteger64(c.value); });
  EXPECT_EQ(ToHex(bytes), ToHex(Hex(c.hex)));
  TMemoryStream stream(bytes);
  TObjReader reader(stream);
  EXPECT_EQ(reader.ReadInt64(), c.value);
}

// Boundary cases: 127 still fits Int8, while 128 needs Int16 (02 is bytes 80 00 little-endian).
// 4132 is 0x1024, so it is written as 24 10. 32768 moves to Int32. 2147483648 and 4294967295
// exceed the signed 32-bit range, so they take the 8-byte Int64 tag 0x13.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerFormTest,
    ::testing::Values(IntegerCase{0, "02 00"}, IntegerCase{100, "02 64"},
                      IntegerCase{-128, "02 80"}, IntegerCase{127, "02 7F"},
                      IntegerCase{128, "03 80 00"}, IntegerCase{4132, "03 24 10"},
                      IntegerCase{-32768, "03 00 80"}, IntegerCase{32768, "04 00 80 00 00"},
                      IntegerCase{-2147483648LL, "04 00 00 00 80"},
                      IntegerCase{2147483648LL, "13 00 00 00 80 00 00 00 00"},
                      IntegerCase{4294967295LL, "13 FF FF FF FF 00 00 00 00"}),
    platform::testing::NameBy([](const IntegerCase& c) { return std::to_string(c.value); }));

TEST_F(PersistenceTest, StringsPickTheirTagByLengthAndContent) {
  // The empty string still gets a String tag with a zero length byte.
  EXPECT_EQ(ToHex(Written([](TObjWriter& w) { w.WriteString(""); })), "06 00");
  EXPECT_EQ(Written([](TObjWriter& w) { w.WriteString(std::string(255, 'a')); }),
            Hex("06 FF") + std::string(255, 'a'));
  // A length of 256 no longer fits one byte, so the text goes as LString with the 4-byte length 00
  // 01 00 00.
  EXPECT_EQ(Written([](TObjWriter& w) { w.WriteString(std::string(256, 'a')); }),
            Hex("0C 00010000") + std::string(256, 'a'));
  // Non-ASCII text from WriteString takes the Utf8String tag with a 4-byte length of 3.
  // WriteAnsiString keeps the same bytes under the short String tag.
  EXPECT_EQ(Written([](TObjWriter& w) { w.WriteString("中"); }), Hex("14 03000000 E4B8AD"));
  EXPECT_EQ(Written([](TObjWriter& w) { w.WriteAnsiString("中"); }), Hex("06 03 E4B8AD"));

  // The reader accepts Utf8String, WString (a count of 2 UTF-16 units, so 4 bytes) and LString,
  // and returns UTF-8 text for each; the WString units become "中A".
  TMemoryStream stream(Hex("14 03000000 E4B8AD | 12 02000000 2D4E 4100 | 0C 01000000 78"));
  TObjReader reader(stream);
  EXPECT_EQ(reader.ReadString(), "中");
  EXPECT_EQ(reader.ReadString(), "中A");
  EXPECT_EQ(reader.ReadString(), "x");
}

// The exact bytes of a few kinds, field name "F" each time.
TEST_F(PersistenceTest, NonAsciiTextTravelsAsUtf8WhateverTheCodePage) {
  // A multibyte code page makes Caption hold non-UTF-8 bytes, to check that the stream still
  // carries UTF-8.
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  std::string gbk = Hex("D6D0 CEC4");  // 中文 in GBK
  TItem item;
  item.Caption = gbk;
  std::string bytes = SavedBytes(&item);
  // Six UTF-8 bytes are expected, three for each character, even though the GBK source held four
  // bytes.
  EXPECT_NE(bytes.find(Hex("14 06000000 E4B8AD E69687")), std::string::npos);
  auto back = DowncastOwned<TItem>(LoadBytes(bytes));
  // The code page is reset only after LoadBytes, because the conversion back to GBK happens during
  // that load; the comparison afterwards needs no active code page.
  platform::SetSystemCodePage("");
  EXPECT_EQ(back->Caption, gbk);
}

TEST_F(PersistenceTest, FieldKindsWriteTheirTags) {
  TAllKinds all;
  all.I10 = -1;
  all.U15 = 3000000000u;
  all.B17 = 7;
  all.R21 = 1.5;
  all.F22 = 2.0f;
  all.T26 = 0.5;
  all.Colour = 2;
  all.S30 = 0x0201;
  all.P38 = {1, -1};
  std::string bytes = SavedBytes(&all);
  auto contains = [&](const std::string& name, const std::string& valueHex) {
    // The field name is prefixed with its one-byte length, as a short name is, so each match pins
    // both the field and the value that directly follows it.
    std::string pair = static_cast<char>(name.size()) + name + Hex(valueHex);
    EXPECT_NE(bytes.find(pair), std::string::npos) << name << " " << valueHex;
  };
  // -1 fits Int8 and is written as FF.
  contains("I10", "02 FF");
  // 3000000000 is above the signed 32-bit range, so even a UInt32 field is written with the Int64
  // tag.
  contains("U15", "13 005ED0B200000000");
  // Booleans are written as bare False or True tags with no data. A ByteBool of 7 counts as true.
  contains("B16", "08");
  contains("B17", "09");
  contains("R21", "05 00000000000000C0FF3F");  // 1.5 as a 10-byte extended
  // Single keeps its 4-byte tag, and DateTime is written under the Date tag as an 8-byte double.
  contains("F22", "0F 00000040");
  contains("T26", "11 000000000000E03F");
  contains("Colour", "06 04 426C7565");
  // Set16 0x0201 is written as Binary with a length of 2 and its little-endian bytes 01 02.
  contains("S30", "0A 02000000 0102");
  contains("P38", "0A 08000000 01000000 FFFFFFFF");
  // A char field is written as a one-character String, so the zero char becomes length 01 followed
  // by the byte 00.
  contains("C20", "06 01 00");
}

TEST_F(PersistenceTest, EveryKindReadsBack) {
  TAllKinds all;
  all.Child = std::make_unique<TItem>();
  all.Child->Caption = "child";
  // The list is constructed owning its objects, so the raw TItem added below is freed with it.
  all.Objects = std::make_unique<TList>(/*ownsObjects=*/true);
  auto* listed = new TItem;
  listed->Value = 9;
  all.Objects->Add(listed);
  // 300 characters is longer than the 255 limit, so the text goes through the LString path.
  all.Text = std::string(300, 't');
  all.Secret = "pass word";
  all.Lines = std::make_unique<TOwnedStringList>();
  all.Lines->Add("one");
  all.Lines->Add("two");
  all.Buffer = "buffer";
  all.Colour = 1;
  // The values are chosen outside the ranges of the smaller encodings (for example -70000 needs
  // Int32 and -300 needs Int16), so each field exercises a widened tag on the way back.
  all.I9 = -70000;
  all.I10 = -5;
  all.I11 = -300;
  all.I12 = 123456;
  all.U13 = 200;
  all.U14 = 60000;
  all.U15 = 4000000000u;
  all.B16 = true;
  all.B17 = 1;
  all.B18 = 1;
  all.B19 = 1;
  all.C20 = 'Z';
  all.R21 = 3.25;
  all.F22 = 1.5f;
  all.D23 = 1.0 / 3;
  all.E24 = 1.0L / 3;
  all.I25 = -1234567890123LL;
  all.T26 = 37960.5;
  all.T27 = 37960;
  all.T28 = 0.25;
  all.S29 = 0x81;
  all.S30 = 0x8001;
  all.S31 = 0x80000001u;
  all.S32 = 0x8000000000000001ull;
  all.S33.fill(0xA5);
  all.S34.fill(0x5A);
  all.Short = "short";
  all.V37 = Variant::String("variant");
  all.P38 = {3, 4};

  // DowncastOwned yields null if the loaded object is not a TAllKinds, which the next assertion
  // catches.
  auto back = DowncastOwned<TAllKinds>(LoadBytes(SavedBytes(&all)));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->Child, nullptr);
  EXPECT_EQ(back->Child->Caption, "child");
  ASSERT_NE(back->Objects, nullptr);
  ASSERT_EQ(back->Objects->Count(), 1);
  // The list stores base pointers; the item was added as a TItem, so the static_cast is exact.
  EXPECT_EQ(static_cast<TItem*>(back->Objects->Get(0))->Value, 9);
  EXPECT_EQ(back->Text, all.Text);
  EXPECT_EQ(back->Secret, "pass word");
  ASSERT_NE(back->Lines, nullptr);
  EXPECT_TRUE(back->Lines->Equals(*all.Lines));
  EXPECT_EQ(back->Buffer, "buffer");
  EXPECT_EQ(back->Colour, 1);
  EXPECT_EQ(back->I9, -70000);
  EXPECT_EQ(back->I10, -5);
  EXPECT_EQ(back->I11, -300);
  EXPECT_EQ(back->I12, 123456);
  EXPECT_EQ(back->U13, 200);
  EXPECT_EQ(back->U14, 60000);
  EXPECT_EQ(back->U15, 4000000000u);
  EXPECT_TRUE(back->B16);
  EXPECT_EQ(back->B17, 1);
  EXPECT_EQ(back->B18, 1);
  EXPECT_EQ(back->B19, 1u);
  EXPECT_EQ(back->C20, 'Z');
  EXPECT_EQ(back->R21, 3.25);
  EXPECT_EQ(back->F22, 1.5f);
  EXPECT_EQ(back->D23, 1.0 / 3);
  EXPECT_EQ(back->E24, 1.0L / 3);
  EXPECT_EQ(back->I25, -1234567890123LL);
  EXPECT_EQ(back->T26, 37960.5);
  EXPECT_EQ(back->T27, 37960);
  EXPECT_EQ(back->T28, 0.25);
  EXPECT_EQ(back->S29, 0x81);
  EXPECT_EQ(back->S30, 0x8001);
  EXPECT_EQ(back->S31, 0x80000001u);
  EXPECT_EQ(back->S32, 0x8000000000000001ull);
  EXPECT_EQ(back->S33, all.S33);
  EXPECT_EQ(back->S34, all.S34);
  EXPECT_EQ(back->Short, "short");
  EXPECT_EQ(back->V37, all.V37);
  EXPECT_EQ(back->P38, all.P38);
}

TEST_F(PersistenceTest, VariantsOfEveryTypeReadBack) {
  Variant currency = Variant::Of(varCurrency);
  currency.integer = 123456789;  // 12345.6789
  Variant any = Variant::Of(varAny);
  any.raw = {1, 2, 3, 4, 5, 6, 7, 8};
  Variant nested = Variant::Of(varVariant);
  nested.items.push_back(Variant::Integer(-5));
  // A two-dimensional array of integers; the loop fills its four elements with 0, 1000, 2000 and
  // 3000.
  Variant array = Variant::Of(varArray | varInteger);
  array.bounds = {{0, 1}, {1, 2}};
  for (int i = 0; i < 4; ++i) {
    array.items.push_back(Variant::Integer(i * 1000));
  }
  Variant byteValue = Variant::Of(varByte);
  byteValue.integer = 200;
  for (const Variant& v :
       {Variant(), Variant::Null(), Variant::Integer(70000), Variant::Boolean(true),
        Variant::Double(0.5), Variant::Double(0.25, varSingle), Variant::Double(37000.5, varDate),
        Variant::String("text"), currency, any, nested, array, byteValue}) {
    // Each variant is written and read on its own stream, so one failure cannot shift the bytes of
    // the next.
    std::string bytes = Written([&](TObjWriter& w) { w.WriteVariant(v); });
    TMemoryStream stream(bytes);
    TObjReader reader(stream);
    Variant back = reader.ReadVariant();
    // Only array variants have their read-back elements adjusted; every other type must compare
    // equal exactly as read.
    for (Variant& item : back.items) {
      if ((v.type & varArray) != 0) {
        item.type = varInteger;  // elements carry the array's element type
      }
    }
    EXPECT_EQ(back, v) << "type " << v.type;
    // The reader must finish exactly at the end of what was written, which shows that no bytes are
    // skipped or left over.
    EXPECT_EQ(reader.Position(), static_cast<int64_t>(bytes.size()));
  }
  // A variant is a List holding two small integers, here 03 and 05, closed by Null.
  EXPECT_EQ(ToHex(Written([](TObjWriter& w) { w.WriteVariant(Variant::Integer(5)); })),
            "01 02 03 02 05 00");
}

TEST_F(PersistenceTest, FieldNamesMatchInAnyCaseAndUnknownFieldsAreSkipped) {
  // Hand-built record: the field names arrive in other cases than declared, and between them sits
  // an undeclared field "Old" whose value is a whole list (String "x", Int8 5, Null) that has to
  // be skipped in one piece.
  std::string bytes = Hex("54504630 05 544974656D 00") +  // TItem, no name
                      Hex("07") + "CAPTION" + Hex("06 02 6869") + Hex("03") + "Old" +
                      Hex("01 06 01 78 02 05 00") +  // a list value
                      Hex("05") + "vALUE" + Hex("02 2A") + Hex("00 00");
  auto item = DowncastOwned<TItem>(LoadBytes(bytes));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption, "hi");
  // 2A is 42 under the Int8 tag, so vALUE reached the Value field.
  EXPECT_EQ(item->Value, 42);
}

TEST_F(PersistenceTest, UnknownEnumerationNameLeavesTheField) {
  TAllKinds all;
  all.Colour = 2;
  std::string bytes = SavedBytes(&all);
  std::string blue = Hex("06 04 426C7565");
  size_t at = bytes.find(blue);
  ASSERT_NE(at, std::string::npos);
  // The replacement has the same length, so only the name is unknown and the rest of the stream is
  // unchanged.
  bytes.replace(at, blue.size(), Hex("06 04 50696E6B"));  // "Pink"
  auto back = DowncastOwned<TAllKinds>(LoadBytes(bytes));
  EXPECT_EQ(back->Colour, 0);  // as constructed
}

// A value of every tag of the filer's set under a name the class does not declare.
TEST_F(PersistenceTest, SkippingConsumesEveryTagCompletely) {
  // One complete value per tag from 0x00 through 0x15, including nested lists, a set closed by an
  // empty name and a collection with an item index, so each skip has to walk the inner structure.
  const char* values[] = {"00",
                          "01 02 01 06 01 61 00",
                          "02 01",
                          "03 0100",
                          "04 01000000",
                          "05 00000000000000008000",
                          "06 02 6162",
                          "07 02 6162",
                          "08",
                          "09",
                          "0A 03000000 010203",
                          "0B 01 61 01 62 00",
                          "0C 02000000 6162",
                          "0D",
                          "0E 02 01 01 01 61 02 05 00 01 00 00",
                          "0F 0000803F",
                          "10 1027000000000000",
                          "11 0000000000000000",
                          "12 02000000 61006200",
                          "13 0100000000000000",
                          "14 02000000 6162",
                          "15 0000000000000000"};
  // The undeclared field "Gone" comes before a Value of 7. Value is found only if the skip
  // consumed exactly that value's bytes; too few or too many would misread the next name.
  for (const char* value : values) {
    std::string bytes = Hex("54504630 05 544974656D 00") + Hex("04") + "Gone" + Hex(value) +
                        Hex("05") + "Value" + Hex("02 07") + Hex("00 00");
    std::unique_ptr<TItem> item;
    ASSERT_NO_THROW(item = DowncastOwned<TItem>(LoadBytes(bytes))) << value;
    EXPECT_EQ(item->Value, 7) << value;
  }
}

TEST_F(PersistenceTest, DamagedStreamsRaiseReadErrors) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  std::string header = Hex("54504630 05 544974656D 00");
  // The cases: a wrong signature; a signature cut short; a class name cut short; an unregistered
  // class; a String given to an integer field; lengths of 0x7FFFFFFF or 0xFFFFFFFF with only one
  // byte behind them; a long-form short name of that size; an oversized Binary under a skipped
  // field; tag 0x16 past the last known tag; and a record missing its closing Nulls.
  for (const Case& c : std::vector<Case>{
           {Hex("54504631 00"), "Invalid stream format"},
           {Hex("5450"), "Stream read error"},
           {Hex("54504630 05 54497465"), "Stream read error"},
           {Hex("54504630 05 544E6F6E65 00 00 00"), "Class TNone not found"},
           {header + Hex("05") + "Value" + Hex("06 01 78 00 00"), "Invalid property value"},
           {header + Hex("07") + "Caption" + Hex("0C FFFFFF7F 41"), "Stream read error"},
           {header + Hex("07") + "Caption" + Hex("12 FFFFFFFF 41"), "Stream read error"},
           {header + Hex("FF FFFFFF7F 41"), "Stream read error"},
           {header + Hex("04") + "Gone" + Hex("0A FFFFFFFF"), "Stream read error"},
           {header + Hex("04") + "Gone" + Hex("16"), "Invalid property value"},
           {header + Hex("05") + "Value" + Hex("02 07"), "Stream read error"},
       }) {
    // Only these two exception types are caught, so any other exception escapes and fails the
    // test.
    try {
      LoadBytes(c.bytes);
      ADD_FAILURE() << "no error for " << ToHex(c.bytes);
    } catch (const EFilerError& e) {
      EXPECT_STREQ(e.what(), c.message) << ToHex(c.bytes);
    } catch (const EStreamError& e) {
      EXPECT_STREQ(e.what(), c.message) << ToHex(c.bytes);
    }
  }
}

TEST_F(PersistenceTest, RawBytesLongerThanTheFieldAreRefused) {
  TAllKinds all;
  std::string bytes = SavedBytes(&all);
  // The search includes the length, 8 bytes for two int32 values, to find the point field's Binary
  // header.
  std::string point = Hex("03") + "P38" + Hex("0A 08000000");
  size_t at = bytes.find(point);
  ASSERT_NE(at, std::string::npos);
  // The length is raised to 9 and one extra byte is inserted after the original 8 data bytes, at +
  // point.size() + 8. The stream stays self-consistent, so the refusal has to come from the field
  // being smaller than the data, not from truncation.
  bytes.replace(at, point.size(), Hex("03") + "P38" + Hex("0A 09000000"));
  bytes.insert(at + point.size() + 8, 1, '\x01');
  try {
    LoadBytes(bytes);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Invalid property value");
  }
}

TEST_F(PersistenceTest, EveryTruncationOfAStreamIsAReadError) {
  // A child record, a string list carrying an object, and a variant ensure that cut points fall
  // inside nested structures as well as flat fields.
  TAllKinds all;
  all.Child = std::make_unique<TItem>();
  all.Lines = std::make_unique<TOwnedStringList>();
  all.Lines->AddObject("a", std::make_unique<TItem>());
  all.V37 = Variant::String("v");
  std::string bytes = SavedBytes(&all);
  // Every prefix, from empty up to one byte short of the full stream, has to throw.
  for (size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_THROW(LoadBytes(bytes.substr(0, length)), EStreamError) << length;
  }
}

TEST_F(PersistenceTest, DeepNestingIsRefusedNotRecursedInto) {
  // 100000 List tags open under an undeclared field and never close; the expected outcome is an
  // EReadError.
  std::string bytes = Hex("54504630 05 544974656D 00 04") + "Gone";
  bytes += std::string(100000, '\x01');
  EXPECT_THROW(LoadBytes(bytes), EReadError);
}

TEST_F(PersistenceTest, ScrambledStringsAreKeyedAndShuffled) {
  std::string text = "secret";
  std::string scrambled = ScrambleText(text);
  // For "secret" (6 characters) the output is 2 key bytes plus 3 bytes per character, 20 in all.
  ASSERT_EQ(scrambled.size(), 2 + 3 * text.size());
  EXPECT_EQ(static_cast<unsigned char>(scrambled[0]) + static_cast<unsigned char>(scrambled[1]),
            255);
  EXPECT_NE(scrambled[0], 0);
  EXPECT_EQ(UnscrambleText(scrambled), text);
  EXPECT_EQ(UnscrambleText(Hex("01FE") + "01b00a"), "ab");
  // Input without the expected form comes back unchanged, as does the position-out-of-range case
  // below.
  EXPECT_EQ(UnscrambleText("plain"), "plain");
  EXPECT_EQ(UnscrambleText(Hex("01FE") + "05b"), Hex("01FE") + "05b");  // position out of range
  EXPECT_EQ(ScrambleText(""), "");
  // 256 characters are refused with EWriteError, while the empty string scrambles to empty.
  EXPECT_THROW(ScrambleText(std::string(256, 'x')), EWriteError);
}

TEST_F(PersistenceTest, StringListFieldCarriesObjectsThroughTheContainer) {
  TAllKinds all;
  all.Lines = std::make_unique<TOwnedStringList>();
  for (int i = 0; i < 3; ++i) {
    auto item = std::make_unique<TItem>();
    item->Value = i + 1;
    // The item is moved only for i != 1. Position 1 gets null, and that iteration's item is
    // destroyed at the end of the loop.
    all.Lines->AddObject("s" + std::to_string(i), i == 1 ? nullptr : std::move(item));
  }
  TStoredStrList stored;
  stored.List().Assign(*all.Lines);
  std::string bytes = SavedBytes(&stored);
  // Objects go out as sub-records named Object_<position>, preceded by their length byte 08, and
  // only for non-null positions; that is why Object_1 is absent.
  EXPECT_NE(bytes.find(Hex("08") + "Object_0"), std::string::npos);
  EXPECT_EQ(bytes.find(Hex("08") + "Object_1"), std::string::npos);
  EXPECT_NE(bytes.find(Hex("08") + "Object_2"), std::string::npos);

  auto back = DowncastOwned<TStoredStrList>(LoadBytes(bytes));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Count(), 3);
  EXPECT_TRUE(back->List().Equals(*all.Lines));
  EXPECT_EQ(dynamic_cast<TItem&>(*back->GetObject(0)).Value, 1);
  // The null at position 1 comes back as null, while positions 0 and 2 are rebuilt as TItem
  // objects with their values.
  EXPECT_EQ(back->GetObject(1), nullptr);
  EXPECT_EQ(dynamic_cast<TItem&>(*back->GetObject(2)).Value, 3);
}

TEST_F(PersistenceTest, PlainListsKeepTheirPositions) {
  TList list;
  TItem a;
  TItem c;
  c.Value = 3;
  list.Add(&a);
  // A null in the middle checks that later items keep their index instead of closing the gap.
  list.Add(nullptr);
  list.Add(&c);
  TListContainer container;
  container.Attach(&list);
  // The copy is taken from the clone, and TakeList hands its list to the caller.
  auto back = DowncastOwned<TListContainer>(container.Clone());
  auto copy = DowncastOwned<TList>(back->TakeList());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->Get(1), nullptr);
  EXPECT_EQ(dynamic_cast<TItem&>(*copy->Get(2)).Value, 3);
  EXPECT_EQ(ListTypeOf(copy.get()), ltList);
}

// A bare list record of a plain list whose one item sits at a position of its own.
std::string PlainListWithItemAt(int32_t count, int32_t index) {
  // Built value by value: signature, a TListContainer record with an empty object name, ListType,
  // ListCount, an empty Strings list and the end of fields, then one TItem sub-record named
  // Object_<index> with no fields and no sub-records, then the Null that ends the container's
  // sub-records.
  testing::StreamBytes stream;
  stream.Signature().Record("TListContainer").Text("ListType", "List");
  stream.Integer("ListCount", count).Texts("Strings", {}).EndFields();
  stream.Record("TItem", "Object_" + std::to_string(index)).EndFields().EndRecord();
  return stream.EndRecord().bytes();
}

// The empty positions before an item cost a stream nothing; the reader grants as many as
// the stream has bytes, plus a fixed allowance, so a record far down the list cannot
// make it allocate without bound.
TEST_F(PersistenceTest, EmptyPositionsBeforeAListItemAreBoundedByTheStream) {
  // 1000 empty positions before the item fit within what the reader allows, so the list is built
  // at its full count of 1001.
  auto near = DowncastOwned<TListContainer>(LoadBytes(PlainListWithItemAt(1001, 1000)));
  ASSERT_NE(near, nullptr);
  auto list = DowncastOwned<TList>(near->TakeList());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 1001);
  EXPECT_NE(dynamic_cast<TItem*>(list->Get(1000)), nullptr);

  // The stream is only a few dozen bytes, so ten million or 2147483646 empty positions go far
  // beyond the allowance and have to be refused with this exact message.
  for (int32_t index : {int32_t{10'000'000}, int32_t{2'147'483'646}}) {
    try {
      LoadBytes(PlainListWithItemAt(2'147'483'647, index));
      ADD_FAILURE() << "no error for an item at " << index;
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), "Too many empty list positions");
    }
  }
}

// A stored count larger than the list: writing the record again walks the list's items,
// not the count.
TEST_F(PersistenceTest, AListRecordReadWithAHugeCountIsWrittenAgainAtOnce) {
  testing::StreamBytes stream;
  stream.Signature().Record("TListContainer").Text("ListType", "List");
  // The count claims 2147483647 items, but the record carries no item sub-records.
  stream.Integer("ListCount", 2'147'483'647).Texts("Strings", {}).EndFields().EndRecord();
  std::unique_ptr<TBaseObject> read = LoadBytes(stream.bytes());
  ASSERT_NE(read, nullptr);
  // Saving the loaded object again has to finish; the round trip then keeps the stored count
  // unchanged.
  auto again = DowncastOwned<TListContainer>(LoadBytes(SavedBytes(read.get())));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ListCount(), 2'147'483'647);
}

TEST_F(PersistenceTest, ListTypeOfTakesTheNearestListedAncestor) {
  TStoredStrList stored;
  TOwnedStringList owned;
  TStringList plainStrings;
  TStack stack;
  TList list;
  TItem other;
  // A null pointer gives ltUnknown, and a class that derives from no list type gives ltUserDefine.
  EXPECT_EQ(ListTypeOf(nullptr), ltUnknown);
  EXPECT_EQ(ListTypeOf(&stored), ltStoredStrList);
  EXPECT_EQ(ListTypeOf(&owned), ltOrvStringList);
  EXPECT_EQ(ListTypeOf(&plainStrings), ltStringList);
  EXPECT_EQ(ListTypeOf(&stack), ltStack);
  EXPECT_EQ(ListTypeOf(&list), ltList);
  EXPECT_EQ(ListTypeOf(&other), ltUserDefine);
  // StringsViewOf returns the string list held inside a TStoredStrList, and null for a plain
  // TList.
  EXPECT_EQ(StringsViewOf(&stored), &stored.List());
  EXPECT_EQ(StringsViewOf(&list), nullptr);
}

TEST_F(PersistenceTest, CloneEqualsTheOriginalFieldByField) {
  TAllKinds all;
  all.Text = "t";
  all.I9 = 5;
  all.E24 = 2.5L;
  all.Child = std::make_unique<TItem>();
  all.Child->Value = 8;
  all.V37 = Variant::Integer(3);
  auto copy = CloneAs(all);
  ASSERT_NE(copy, nullptr);
  // Equal saved sizes show that every field was written for the copy as for the original.
  EXPECT_EQ(SavedBytes(copy.get()).size(), SavedBytes(&all).size());
  EXPECT_EQ(copy->Text, "t");
  EXPECT_EQ(copy->I9, 5);
  EXPECT_EQ(copy->E24, 2.5L);
  EXPECT_EQ(copy->Child->Value, 8);
  // The child is a new object, not a shared pointer.
  EXPECT_NE(copy->Child.get(), all.Child.get());
  EXPECT_EQ(copy->V37, all.V37);
}

class TDerivedItem : public TItem {
  NIMBREL_CLASS(TDerivedItem, TItem)
  double Weight = 0;
  void DefineFields(FieldMode mode, FieldVisitor& visitor) override {
    TItem::DefineFields(mode, visitor);
    // Weight is added after the inherited TItem fields and is written only when nonzero.
    FieldDeclarer(mode, visitor).Value("Weight", FieldKind::Real, Weight, Weight != 0);
  }
};

TEST_F(PersistenceTest, AssignFieldsCopiesTheCommonAncestorsFields) {
  TDerivedItem source;
  source.Caption = "c";
  source.Value = 4;
  source.Weight = 1.0 / 3;
  TItem target;
  // Assign copies only the fields the two classes share, so a TItem target takes Caption and Value
  // from a derived source.
  target.Assign(source);
  EXPECT_EQ(target.Caption, "c");
  EXPECT_EQ(target.Value, 4);

  TDerivedItem other;
  // The names are separated by semicolons and matched regardless of case. Nothing is not a field,
  // and Caption is left out because it is not in the list.
  source.AssignFields(other, "weight;Nothing");
  EXPECT_EQ(other.Weight, 1.0 / 3);  // all 8 bytes of the real
  EXPECT_EQ(other.Caption, "");
  // "*" selects every field.
  source.AssignFields(other, "*");
  EXPECT_EQ(other.Caption, "c");

  TStringList strings;
  // Between a string list and an item, Assign raises EConvertError in both directions.
  EXPECT_THROW(strings.Assign(source), EConvertError);
  EXPECT_THROW(source.Assign(strings), EConvertError);
}

class TWithComponent : public TBaseObject {
  NIMBREL_CLASS(TWithComponent, TBaseObject)
  std::unique_ptr<TBaseObject> Part;
  void DefineFields(FieldMode mode, FieldVisitor& visitor) override {
    FieldDeclarer(mode, visitor).Object("Part", FieldKind::Component, Part, Part != nullptr);
  }
};

TEST_F(PersistenceTest, ComponentFieldsRaiseAClearError) {
  TWithComponent object;
  object.Part = std::make_unique<TItem>();
  // Writing a Component field raises EFilerError.
  EXPECT_THROW(SavedBytes(&object), EFilerError);
  // TWithComponent is registered only for the rest of this test so that the reader can create it.
  ScopedClasses more{&TWithComponent::StaticClass()};
  // The record has an empty object name and an empty field list, followed by a TItem sub-record
  // named Part; reading it has to fail with an EFilerError that mentions a component.
  std::string bytes = Hex("54504630 0E") + "TWithComponent" + Hex("00 00 05 544974656D 04") +
                      "Part" + Hex("00 00 00");
  try {
    LoadBytes(bytes);
    FAIL() << "no error";
  } catch (const EFilerError& e) {
    EXPECT_NE(std::string(e.what()).find("component"), std::string::npos);
  }
}

TEST_F(PersistenceTest, MisfitDeclarationsAreRefused) {
  struct TBad : TBaseObject {
    int64_t wrong = 0;
    void DefineFields(FieldMode mode, FieldVisitor& visitor) override {
      // The Integer kind is declared over an int64_t, while TItem declares it over int32_t; saving
      // refuses this mismatch with EInvalidOperation.
      FieldDeclarer(mode, visitor).Value("Wrong", FieldKind::Integer, wrong, true);
    }
  } bad;
  EXPECT_THROW(SavedBytes(&bad), EInvalidOperation);
}

TEST_F(PersistenceTest, ReaderLeavesTheStreamAfterTheRecord) {
  TItem item;
  item.Value = 1;
  TMemoryStream stream;
  SaveObject(stream, &item);
  stream.Write("tail", 4);
  // The position goes back to the start because the write left it at the end of the stream.
  stream.SetPosition(0);
  LoadObject(stream);
  char tail[4];
  // LoadObject has to stop right after the record's closing bytes, so the appended "tail" is still
  // the next thing to read.
  stream.ReadBuffer(tail, 4);
  EXPECT_EQ(std::string(tail, 4), "tail");
}

}  // namespace
}  // namespace base
