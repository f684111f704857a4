/*
 * Tests the string tables and their readers against texts this program registers at namespace
 * scope. LoadStringA runs under the UTF-8 and GBK system code pages to show it cuts at whole
 * characters within size - 1 bytes, and LoadStringW cuts in code units without splitting a
 * surrogate pair. LoadResString, per-module tables, 16-bit ids and registration lifetime are
 * checked through the same entries.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "platform/CodePage.h"
#include "platform/user32/StringTable.h"

// The test expects the other module's id 1 to read "from the library" and its id 2 "only here",
// apart from this program's table.
extern "C" HINSTANCE OtherModuleHandle();
extern "C" void OtherModuleLoad(unsigned id, std::string* text);

namespace platform {
namespace {

constexpr StringResource kTable[] = {
    {1, "from the program"},
    {10, "Hello"},
    {11, "中文"},               // two characters of two bytes each in GBK
    {12, "a\xF0\x9F\x98\x80"},  // "a" and one character outside the BMP
};
const StringTableRegistration kRegistration(ThisModule(), kTable);

std::string Repeated(std::string_view start, std::string_view character, int times) {
  std::string text(start);
  for (int i = 0; i < times; ++i)
    text += character;
  return text;
}

// Longer than a small buffer's conversion needs: only their start is converted.
const std::string kLongChinese = Repeated("a", "中", 100);
// kLongTable holds string_views into these strings, so they are defined first and live for the
// whole run; namespace-scope objects in one unit are initialised in order.
const std::string kLongOutsideBmp = Repeated("a", "\xF0\x9F\x98\x80", 100);
const StringResource kLongTable[] = {{13, kLongChinese}, {14, kLongOutsideBmp}};
const StringTableRegistration kLongRegistration(ThisModule(), kLongTable);

class CodePageScope {
 public:
  // Switches the system code page for one test and puts UTF-8 back on exit, the code page the
  // other cases assume.
  explicit CodePageScope(const char* name) { EXPECT_TRUE(SetSystemCodePage(name)); }
  ~CodePageScope() { SetSystemCodePage("UTF-8"); }
};

struct LoadACase {
  const char* code_page;
  unsigned id;
  int size;
  int result;
  std::string text;  // what the buffer holds, up to its terminator
};

void PrintTo(const LoadACase& c, std::ostream* out) {
  *out << c.code_page << " id " << c.id << " size " << c.size;
}

class LoadStringATest : public ::testing::TestWithParam<LoadACase> {};

TEST_P(LoadStringATest, CopiesWholeCharactersThatFitAndTerminates) {
  const LoadACase& c = GetParam();
  CodePageScope code_page(c.code_page);
  char buffer[64];
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(LoadStringA(ThisModule(), c.id, buffer, c.size), c.result);
  EXPECT_EQ(std::string(buffer), c.text);
  // The byte at index size must still hold the fill, so the terminator landed inside the buffer.
  EXPECT_EQ(buffer[c.size], 'X') << "wrote past the buffer";
}

// Traces: id 11 under UTF-8 with size 6 leaves 5 bytes, where one three-byte character fits and
// the second does not, giving 3; under GBK size 4 leaves 3, room for one two-byte character,
// giving 2. Id 13 with size 40 leaves 39 bytes: 1 + 3 × 12 = 37 in UTF-8, 1 + 2 × 19 = 39 in GBK.
// For id 14, four-byte characters give 1 + 4 × 9 = 37, and under GBK each becomes "?", so 1 + 38 =
// 39.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadStringATest,
    ::testing::Values(LoadACase{"UTF-8", 10, 5, 4, "Hell"}, LoadACase{"UTF-8", 10, 6, 5, "Hello"},
                      LoadACase{"UTF-8", 10, 1, 0, ""}, LoadACase{"UTF-8", 999, 8, 0, ""},
                      LoadACase{"UTF-8", 11, 6, 3, "中"},
                      LoadACase{"GBK", 11, 5, 4, "\xD6\xD0\xCE\xC4"},
                      LoadACase{"GBK", 11, 4, 2, "\xD6\xD0"},
                      // The character outside GBK becomes "?", not a failure.
                      LoadACase{"GBK", 12, 8, 2, "a?"},
                      LoadACase{"UTF-8", 13, 40, 37, Repeated("a", "中", 12)},
                      LoadACase{"GBK", 13, 40, 39, Repeated("a", "\xD6\xD0", 19)},
                      LoadACase{"UTF-8", 14, 40, 37, Repeated("a", "\xF0\x9F\x98\x80", 9)},
                      LoadACase{"GBK", 14, 40, 39, Repeated("a", "?", 38)}));

TEST(LoadStringA, ZeroSizeOrNoBufferWritesNothing) {
  char buffer[4] = {'X', 'X', 'X', 'X'};
  EXPECT_EQ(LoadStringA(ThisModule(), 10, buffer, 0), 0);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(LoadStringA(ThisModule(), 10, nullptr, 4), 0);
}

TEST(LoadStringW, TruncatesInCodeUnitsWithoutSplittingSurrogates) {
  char16_t buffer[8];
  EXPECT_EQ(LoadStringW(ThisModule(), 10, buffer, 5), 4);
  EXPECT_EQ(std::u16string(buffer), u"Hell");
  // Room 2 would take "a" and the first half of the pair, so that half is dropped and 1 is
  // returned; size 4 fits all three units.
  EXPECT_EQ(LoadStringW(ThisModule(), 12, buffer, 3), 1);
  EXPECT_EQ(std::u16string(buffer), u"a");
  EXPECT_EQ(LoadStringW(ThisModule(), 12, buffer, 4), 3);
  EXPECT_EQ(std::u16string(buffer), u"a\U0001F600");
  EXPECT_EQ(LoadStringW(ThisModule(), 999, buffer, 8), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(LoadStringW, SizeZeroHandsOutThePointerAndFullLength) {
  const char16_t* text = nullptr;
  // The buffer argument is the address of a pointer; 2 is the text's length in UTF-16 units, not
  // bytes.
  EXPECT_EQ(LoadStringW(ThisModule(), 11, reinterpret_cast<char16_t*>(&text), 0), 2);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 2), u"中文");

  EXPECT_EQ(LoadStringW(ThisModule(), 999, reinterpret_cast<char16_t*>(&text), 0), 0);
  EXPECT_EQ(text, nullptr);
}

TEST(StringTables, EachModuleReadsItsOwnTable) {
  ASSERT_NE(OtherModuleHandle(), ThisModule());
  EXPECT_EQ(LoadResString(1), "from the program");
  EXPECT_EQ(LoadResString(1, nullptr), "from the program");  // nullptr: the executable
  EXPECT_EQ(LoadResString(2), "");

  std::string text;
  OtherModuleLoad(1, &text);
  EXPECT_EQ(text, "from the library");
  EXPECT_EQ(LoadResString(2, OtherModuleHandle()), "only here");
}

TEST(StringTables, OnlyTheLow16BitsOfAnIdCount) {
  // 0x1000A & 0xFFFF is 0xA, id 10.
  EXPECT_EQ(LoadResString(0x1000A), "Hello");
}

TEST(StringTables, RegistrationLastsAsLongAsItsObject) {
  constexpr StringResource kExtra[] = {{40, "temporary"}, {10, "replaced"}};
  {
    StringTableRegistration extra(ThisModule(), kExtra);
    EXPECT_EQ(LoadResString(40), "temporary");
    EXPECT_EQ(LoadResString(10), "replaced");
  }
  // Unregistering erases ids 40 and 10 outright rather than restoring the earlier "Hello", so id
  // 10 is registered again for the tests that follow.
  EXPECT_EQ(LoadResString(40), "");
  RegisterStrings(ThisModule(), std::span(kTable).subspan(1, 1));  // put "Hello" back
  EXPECT_EQ(LoadResString(10), "Hello");
}

TEST(LoadResString, ReadsTextsLongerThanItsFirstBuffer) {
  const std::string longest(70000, 'z');
  const StringResource table[] = {{50, longest}};
  StringTableRegistration registration(ThisModule(), table);
  // Sizes tried are 256, 1024, 4096, 16384, 65536 and 262144. At 65536 LoadStringA fills 65535
  // bytes, not below 65536 - 4, so a larger buffer is tried; at 262144 all 70000 bytes come back.
  EXPECT_EQ(LoadResString(50), longest);
}

}  // namespace
}  // namespace platform
