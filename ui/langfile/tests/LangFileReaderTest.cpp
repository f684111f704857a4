/*
 * Exercises the language-file reader through its entry points: comment removal, item and
 * definition parsing of in-memory text, the damage report, case-insensitive lookup, and loading
 * real files from a per-process temporary folder. Most groups are value-parameterised suites whose
 * cases carry a title, which PrintTo prints so a failure names its case; instances are numbered by
 * index. Text cases read with 1033 as the default language. The file cases restore the UTF-8
 * system code page afterwards because some of them switch it to GBK.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "ui/langfile/LangFileReader.h"

namespace ui {
namespace {

using namespace std::string_literals;

constexpr std::int32_t kDefaultId = 1033;

struct CommentCase {
  const char* title;
  std::string text;
  std::string kept;
};

void PrintTo(const CommentCase& c, std::ostream* out) {
  *out << c.title;
}

class RemoveLangCommentsTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(RemoveLangCommentsTest, RemovesEachKindInItsPass) {
  EXPECT_EQ(RemoveLangComments(GetParam().text), GetParam().kept);
}

// Per "a{}b}c" giving "ac", a close brace right after the open brace does not end the comment, and
// "(**)" behaves the same way. Slashes directly before a line break remove that break and the next
// line up to its own break. The brace pass runs after the paren-star pass, so a brace inside "(*
// *)" vanishes with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveLangCommentsTest,
    ::testing::Values(CommentCase{"paren-star", "a(* x *)b\r\n", "ab\r\n"},
                      CommentCase{"brace", "a{x}b\r\n", "ab\r\n"},
                      CommentCase{"slashes keep the line break", "a// x\r\nb\r\n", "a\r\nb\r\n"},
                      CommentCase{"comment over lines", "a{x\r\ny}b\r\n", "ab\r\n"},
                      CommentCase{"empty brace reaches the next close", "a{}b}c\r\n", "ac\r\n"},
                      CommentCase{"empty paren-star reaches the next close", "a(**)b*)c", "ac"},
                      CommentCase{"slashes before the break reach the next line's end",
                                  "a//\r\nb\r\nc\r\n", "a\r\nc\r\n"},
                      CommentCase{"unclosed reaches the end", "a{b\r\nc\r\n", "a"},
                      CommentCase{"brace inside paren-star goes with it", "a(* { *)b}c", "ab}c"},
                      CommentCase{"paren-star pass runs before slashes", "a//(*x*)b\r\nc",
                                  "a\r\nc"}),
    [](const auto& info) { return std::to_string(info.index); });

// Reads with 1033 as the default language and drops the damage result, so only the stored items
// are checked.
std::unique_ptr<TMultiLangList> Read(std::string_view text) {
  auto list = std::make_unique<TMultiLangList>();
  ReadLangText(text, *list, kDefaultId);
  return list;
}

struct ItemCase {
  const char* title;
  std::string text;
  std::vector<TMLStrResItem> items;
};

void PrintTo(const ItemCase& c, std::ostream* out) {
  *out << c.title;
}

class ReadLangItemsTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ReadLangItemsTest, ReadsFieldsByTheFileRules) {
  const auto read = Read(GetParam().text);
  const TMultiLangList& list = *read;
  const std::vector<TMLStrResItem>& expected = GetParam().items;
  ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.Items(i).Name, expected[i].Name);
    EXPECT_EQ(list.Items(i).Value, expected[i].Value);
    EXPECT_EQ(list.Items(i).LangId, expected[i].LangId);
    EXPECT_EQ(list.Items(i).IsResItem, expected[i].IsResItem);
  }
}

// In "(abc.R1033" the field stops one character before the mark, giving "ab". Comments are removed
// before fields are read: "//example.org)" vanishes up to the CR LF, so the value stays open until
// the next mark, keeping "see http:\r" and losing the LF. A later item with the same name ignoring
// case, the same language and the same kind replaces both fields of the earlier one, its name
// included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLangItemsTest,
    ::testing::Values(
        ItemCase{"component and resource items",
                 ".L1033(TAgentMainform\\Label4\\Caption)(Status:  )\r\n"
                 ".R2052(Disconnect)(Hang up)\r\n",
                 {{"TAgentMainform\\Label4\\Caption", "Status:  ", 1033, false},
                  {"Disconnect", "Hang up", 2052, true}}},
        ItemCase{"lower-case marks, blanks and line breaks before the number",
                 ".l \r\n 2052 (A)(a) .r1033(B)(b)",
                 {{"A", "a", 2052, false}, {"B", "b", 1033, true}}},
        ItemCase{"no number means the default language",
                 ".R(Off)(Aus)",
                 {{"Off", "Aus", kDefaultId, true}}},
        ItemCase{"value kept verbatim with its blanks",
                 ".R1033( a )(  b  )",
                 {{" a ", "  b  ", 1033, true}}},
        ItemCase{"nested parentheses", ".R1033(f(x))(g(h(y)))", {{"f(x)", "g(h(y))", 1033, true}}},
        ItemCase{"quoted parentheses do not count",
                 ".R1033('a)'#13'b(')(\"c)\")",
                 {{"'a)'#13'b('", "\"c)\"", 1033, true}}},
        ItemCase{"a mark inside open parentheses ends the field one short",
                 ".R1033(A)(abc.R1033(B)(b)",
                 {{"A", "ab", 1033, true}, {"B", "b", 1033, true}}},
        ItemCase{"slashes in a value lose the rest of its line",
                 ".R1033(Site)(see http://example.org)\r\n.R1033(B)(b)\r\n",
                 {{"Site", "see http:\r", 1033, true}, {"B", "b", 1033, true}}},
        ItemCase{"a brace in a value loses text up to the next close",
                 ".R1033(A)(x {y) z} w)",
                 {{"A", "x  w", 1033, true}}},
        ItemCase{"same name, language and kind: the later fields win",
                 ".R1033(Off)(one) .r1033(OFF)(two)",
                 {{"OFF", "two", 1033, true}}},
        ItemCase{"same name in another language or kind is added",
                 ".R1033(Off)(one) .R2052(Off)(two) .L1033(Off)(three)",
                 {{"Off", "one", 1033, true},
                  {"Off", "two", 2052, true},
                  {"Off", "three", 1033, false}}},
        ItemCase{"other text is ignored", "Hello. Lists (x) .Q1(a)(b)", {}},
        ItemCase{"no parentheses give empty fields", ".R1033", {{"", "", 1033, true}}},
        ItemCase{"a number beyond 32 bits names no language",
                 ".R99999999999(A)(a)",
                 {{"A", "a", 0, true}}}),
    [](const auto& info) { return std::to_string(info.index); });

std::vector<std::string> Languages(const TMultiLangList& list) {
  std::vector<std::string> languages;
  for (int i = 0; i < list.Languages().Count(); ++i)
    languages.push_back(list.Languages()[i]);
  return languages;
}

// A field is looked for from each item mark on; a file of marks and no field must not
// make every mark search the rest of the file.
TEST(ReadLangItems, ManyMarksWithoutFieldsAreReadInOnePass) {
  std::string text;
  text.reserve(std::size_t{1} << 24);
  // 1 << 22 gives 4,194,304 marks of six bytes each, so a search from every mark to the end of the
  // text would make the read quadratic in its size.
  for (int i = 0; i < (1 << 22); ++i)
    text += ".R1033";
  // A last mark in another language shows that the single pass still reaches the end of the text.
  text += ".R2052";
  const auto read = Read(text);
  ASSERT_EQ(read->Count(), 2);  // one empty item per language: each mark replaces the last
  EXPECT_EQ(read->Items(0).LangId, 1033);
  EXPECT_EQ(read->Items(1).LangId, 2052);
  EXPECT_EQ(read->Items(1).Name, "");
}

struct DamageCase {
  const char* title;
  std::string text;
  std::optional<TLangFileDamage> damage;  // nullopt: a sound text
};

void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.title;
}

class LangTextDamageTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  // Sets the system code page so the byte-level cases, the UTF-8 text and the bytes that are not
  // UTF-8, are judged the same on every machine.
  void SetUp() override { ASSERT_TRUE(platform::SetSystemCodePage("UTF-8")); }
};

TEST_P(LangTextDamageTest, NamesTheFirstDamagedLineOfTheFileAndCountsThePlaces) {
  TMultiLangList list;
  const std::optional<TLangFileDamage> damage = ReadLangText(GetParam().text, list, kDefaultId);
  const std::optional<TLangFileDamage>& expected = GetParam().damage;
  ASSERT_EQ(damage.has_value(), expected.has_value());
  if (!expected)
    return;
  EXPECT_EQ(damage->Line, expected->Line);
  EXPECT_EQ(damage->Kind, expected->Kind);
  EXPECT_EQ(damage->Places, expected->Places);
  // ReadLangText is given no file name, so its damage carries an empty one; LoadLangFile fills in
  // the path, as the file tests check.
  EXPECT_EQ(damage->File, "");
}

constexpr auto kComment = TLangDamageKind::UnclosedComment;
constexpr auto kField = TLangDamageKind::UnclosedField;
constexpr auto kFields = TLangDamageKind::MissingFields;
constexpr auto kRange = TLangDamageKind::LangIdOutOfRange;
constexpr auto kNotText = TLangDamageKind::NotText;

// Damage on one line, with one damaged place unless `places` says otherwise.
TLangFileDamage At(int line, TLangDamageKind kind, std::size_t places = 1) {
  return {"", line, kind, places};
}

INSTANTIATE_TEST_SUITE_P(
    Sound, LangTextDamageTest,
    ::testing::Values(
        DamageCase{"items, definitions and comments",
                   ".Define\r\n1033=English\r\n\r\n{ see nimbrel.Lang }\r\n"
                   "(* .R1033 *).L1033(TForm\\Caption)(x) // note\r\n.R1033(f(x))\r\n (g(h))\r\n",
                   std::nullopt},
        DamageCase{"a mark inside a field ends it", ".R1033(A)(abc.R1033(B)(b)", std::nullopt},
        DamageCase{"a text holding .l inside a field", ".L1033(T\\F\\Filter)(Files|*.lang)\r\n",
                   std::nullopt},
        DamageCase{"an empty brace reaches a later close", "{}x}.R1033(A)(a)\r\n", std::nullopt},
        DamageCase{"slashes at the very end", ".R1033(A)(a)//", std::nullopt},
        DamageCase{"slashes in a value, ended by the next mark",
                   ".R1033(Site)(see http://example.org)\r\n.R1033(B)(b)\r\n", std::nullopt},
        DamageCase{"quoted parentheses", ".R1033('a)'#13'b(')(\"c)\")", std::nullopt},
        DamageCase{"tabs, form feeds and blanks between the fields",
                   "\t.R1033\t(A)\r\n\t(a\tb)\f\r\n", std::nullopt},
        DamageCase{"no items at all", "", std::nullopt},
        DamageCase{"UTF-8 text", ".R2052(Off)(\xE6\x96\xAD\xE5\xBC\x80)\r\n", std::nullopt}),
    [](const auto& info) { return std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(
    Damaged, LangTextDamageTest,
    ::testing::Values(
        DamageCase{"a brace never closed",
                   ".R1033(A)(a)\r\n.R1033(B)(b)\r\n{ cut\r\n.R1033(C)(c)\r\n", At(3, kComment)},
        DamageCase{"a paren-star never closed, after comments over lines",
                   "{ one\r\ntwo }\r\n(* x\r\ny *)\r\n.R1033(A)(a)\r\n(* open\r\n",
                   At(6, kComment)},
        DamageCase{"a field cut short", ".R1033(A)(a)\r\n.R1033(B)(trunc", At(2, kField)},
        DamageCase{"a quote never closed", ".R1033(A)('a)\r\n", At(1, kField)},
        DamageCase{"lines found behind comments and the definition block",
                   ".Define\r\n1033=English\r\n\r\n{c\r\nc}\r\n.R1033(A)(a\r\nb\r\n",
                   At(6, kField)},
        DamageCase{"a mark without fields", "text\r\n.R1033\r\n.R1033(B)(b)\r\n", At(2, kFields)},
        DamageCase{"a mark without a second field", ".R1033(A)(a)\r\n.R1033(A)\r\n.R1033(B)(b)\r\n",
                   At(2, kFields)},
        DamageCase{"a mark at the end", ".R1033(A)(a)\r\n\r\n.l", At(3, kFields)},
        DamageCase{"a language beyond 32 bits", ".R1033(A)(a)\r\n.R99999999999(B)(b)",
                   At(2, kRange)},
        DamageCase{"language 0", ".R0(A)(a)", At(1, kRange)},
        DamageCase{"a NUL byte", ".R1033(A)(a)\r\n.R1033(B)(\0b)\r\n"s, At(2, kNotText)},
        DamageCase{"bytes that are not UTF-8", "x\r\n.R1033(A)(\xFF\xFE)\r\n\xC3",
                   At(2, kNotText, 2)},
        DamageCase{"lines ended by LF or CR alone", ".R1033(A)(a)\n.R1033(B)(b)\r.R1033(C)(c",
                   At(3, kField)},
        DamageCase{"the first place in the file wins; all are counted",
                   ".R1033\t(A)(a)\r\n.R99999999999(B)(b)\r\n\x01\r\n.R1033(C)(c\r\n{",
                   At(2, kRange, 4)}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ReadLangDefinitions, ReadsTheBlockUpToTheFirstEmptyLine) {
  const auto read = Read(
      ".Define\r\n2052=Chinese\r\n1033 = English  \r\nnone=\r\nEN=Not a number\r\n\r\n"
      "3082=Spanish\r\n.R1033(Off)(Off)\r\n");
  const TMultiLangList& list = *read;
  EXPECT_EQ(Languages(list),
            (std::vector<std::string>{"2052=Chinese", "1033=English", "EN=Not a number"}));
  EXPECT_EQ(list.Count(), 1);
}

// Comment removal leaves the line "// more" empty, and an empty line ends the block, so
// "2052=Chinese" is never defined.
TEST(ReadLangDefinitions, ACommentLineEndsTheBlock) {
  const auto read = Read(".Define\r\n1033=English\r\n// more\r\n2052=Chinese\r\n");
  const TMultiLangList& list = *read;
  EXPECT_EQ(Languages(list), std::vector<std::string>{"1033=English"});
}

// The second file's "1033=American" is dropped because 1033 is already defined, while its new 2052
// is appended.
TEST(ReadLangDefinitions, TheFirstDefinitionWinsAcrossFiles) {
  TMultiLangList list;
  ReadLangText(".Define\r\n1033=English\r\n", list, kDefaultId);
  ReadLangText(".Define\r\n1033=American\r\n2052=Chinese\r\n", list, kDefaultId);
  EXPECT_EQ(Languages(list), (std::vector<std::string>{"1033=English", "2052=Chinese"}));
}

TEST(ReadLangDefinitions, TheMarkIsCaseSensitiveAndNeedsItsLineBreak) {
  EXPECT_EQ(Read(".define\r\n1033=English\r\n")->Languages().Count(), 0);
  EXPECT_EQ(Read(".Defined\r\n1033=English\r\n")->Languages().Count(), 0);
  // Lines end with CR LF whatever the file used.
  EXPECT_EQ(Read(".Define\n1033=English\n")->Languages().Count(), 1);
}

TEST(FindLangItem, MatchesTheTextIgnoringCaseInTheLanguage) {
  const auto read = Read(
      ".L1033(Disconnect)(component) .R2052(Disconnect)(Duan kai) .R1033(Disconnect)(Hang up)");
  const TMultiLangList& list = *read;
  ASSERT_NE(list.FindLangItem(1033, "DISCONNECT"), nullptr);
  EXPECT_EQ(list.FindLangItem(1033, "DISCONNECT")->Value, "component");
  EXPECT_EQ(list.FindLangItem(2052, "disconnect")->Value, "Duan kai");
  EXPECT_EQ(list.FindLangItem(3082, "Disconnect"), nullptr);
  // The whole name must match: a longer text finds nothing.
  EXPECT_EQ(list.FindLangItem(1033, "Disconnected"), nullptr);
  EXPECT_EQ(list.IndexOf("disconnect"), 0);
  EXPECT_EQ(list.IndexOf("nothing"), -1);
}

class LangFileTest : public ::testing::Test {
 protected:
  // The folder name carries the process id, so test processes running side by side do not share or
  // delete each other's files.
  void SetUp() override {
    directory =
        std::filesystem::temp_directory_path() / ("nimbrel-langfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    // Undoes the GBK code page set by the conversion tests before later tests run.
    platform::SetSystemCodePage("UTF-8");
    std::filesystem::remove_all(directory);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (directory / name).string();
    // Binary mode writes the bytes exactly as given.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path directory;
};

TEST_F(LangFileTest, AMissingFileAddsNothing) {
  TMultiLangList list;
  // A file that does not exist is no error: nothing is added and nothing is raised.
  LoadLangFile((directory / "absent.Lang").string(), list, kDefaultId);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(LangFileTest, AFileThatCannotBeReadRaisesAnErrorNamingIt) {
  const std::string path = (directory / "folder.Lang").string();
  // A directory at the path exists but cannot be read as a file, so it must raise EFOpenError
  // rather than count as missing.
  std::filesystem::create_directory(path);
  TMultiLangList list;
  try {
    LoadLangFile(path, list, kDefaultId);
    FAIL() << "no error";
  } catch (const EFOpenError& error) {
    EXPECT_NE(error.Message().find("Cannot open file \"" + path + "\""), std::string::npos)
        << error.Message();
  }
}

TEST_F(LangFileTest, AFileLargerThanAnyLanguageFileIsRefusedNotHeld) {
  for (const std::string path :
       {Write("huge.Lang", std::string((16u << 20) + 1, ' ')), std::string("/dev/zero")}) {
    TMultiLangList list;
    try {
      LoadLangFile(path, list, kDefaultId);
      ADD_FAILURE() << path << ": no error";
    } catch (const EFOpenError& error) {
      EXPECT_NE(error.Message().find("Cannot open file \"" + path + "\". It is larger than 16 MiB"),
                std::string::npos)
          << error.Message();
    }
    // A refused file adds nothing to the list.
    EXPECT_EQ(list.Count(), 0);
  }
}

// What the user is told: the file by its name, once however often it is read.
TEST_F(LangFileTest, ADamagedFileIsNotedOnceByNameAndStillRead) {
  ASSERT_TRUE(platform::SetSystemCodePage("UTF-8"));
  const std::string path = Write("cut.Lang", ".R1033(A)(a)\n.R1033(B)(b)\n.R1033(C)(c");
  const std::string sound = Write("sound.Lang", ".R1033(D)(d)\n");
  TMultiLangList list;
  // The cut file is read twice around a sound one. Its C item, whose field runs to the end, is
  // still stored. Rereading replaces A, B and C rather than adding them again, and the damage list
  // keeps one entry for the path.
  LoadLangFile(path, list, kDefaultId);
  LoadLangFile(sound, list, kDefaultId);
  LoadLangFile(path, list, kDefaultId);
  EXPECT_EQ(list.Count(), 4);  // everything readable is used
  ASSERT_EQ(list.Damage().size(), 1u);
  EXPECT_EQ(list.Damage()[0].File, path);
  EXPECT_EQ(DescribeLangFileDamage(list.Damage()[0]),
            path + ": line 3: a field is never closed; 1 damaged place(s) in all");
}

TEST_F(LangFileTest, ConvertsUtf8ToTheSystemCodePage) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  TMultiLangList list;
  // The file opens with the UTF-8 byte order mark, which must not spoil the first item mark.
  LoadLangFile(Write("utf8.Lang", "\xEF\xBB\xBF.R2052(Off)(\xE6\x96\xAD\xE5\xBC\x80)\n"), list,
               kDefaultId);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Value, "\xB6\xCF\xBF\xAA");  // the same two characters in GBK
}

TEST_F(LangFileTest, TakesAFileThatIsNotUtf8AsTheSystemCodePage) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  TMultiLangList list;
  // These bytes are not valid UTF-8, so the reader takes them as already in the system code page
  // and stores them unchanged.
  LoadLangFile(Write("gbk.Lang", ".R2052(Off)(\xB6\xCF\xBF\xAA)\r\n"), list, kDefaultId);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Value, "\xB6\xCF\xBF\xAA");
}

}  // namespace
}  // namespace ui
