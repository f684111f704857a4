#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "ui/langfile/LangFileReader.h"

namespace ui {
namespace {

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
  for (int i = 0; i < (1 << 22); ++i)
    text += ".R1033";
  text += ".R2052";
  const auto read = Read(text);
  ASSERT_EQ(read->Count(), 2);  // one empty item per language: each mark replaces the last
  EXPECT_EQ(read->Items(0).LangId, 1033);
  EXPECT_EQ(read->Items(1).LangId, 2052);
  EXPECT_EQ(read->Items(1).Name, "");
}

TEST(ReadLangDefinitions, ReadsTheBlockUpToTheFirstEmptyLine) {
  const auto read = Read(
      ".Define\r\n2052=Chinese\r\n1033 = English  \r\nnone=\r\nEN=Not a number\r\n\r\n"
      "3082=Spanish\r\n.R1033(Off)(Off)\r\n");
  const TMultiLangList& list = *read;
  EXPECT_EQ(Languages(list),
            (std::vector<std::string>{"2052=Chinese", "1033=English", "EN=Not a number"}));
  EXPECT_EQ(list.Count(), 1);
}

TEST(ReadLangDefinitions, ACommentLineEndsTheBlock) {
  const auto read = Read(".Define\r\n1033=English\r\n// more\r\n2052=Chinese\r\n");
  const TMultiLangList& list = *read;
  EXPECT_EQ(Languages(list), std::vector<std::string>{"1033=English"});
}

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
  EXPECT_EQ(list.FindLangItem(1033, "Disconnected"), nullptr);
  EXPECT_EQ(list.IndexOf("disconnect"), 0);
  EXPECT_EQ(list.IndexOf("nothing"), -1);
}

class LangFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory =
        std::filesystem::temp_directory_path() / ("nimbrel-langfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    platform::SetSystemCodePage("UTF-8");
    std::filesystem::remove_all(directory);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (directory / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path directory;
};

TEST_F(LangFileTest, AMissingFileAddsNothing) {
  TMultiLangList list;
  LoadLangFile((directory / "absent.Lang").string(), list, kDefaultId);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(LangFileTest, AFileThatCannotBeReadRaisesAnErrorNamingIt) {
  const std::string path = (directory / "folder.Lang").string();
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

TEST_F(LangFileTest, ConvertsUtf8ToTheSystemCodePage) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  TMultiLangList list;
  LoadLangFile(Write("utf8.Lang", "\xEF\xBB\xBF.R2052(Off)(\xE6\x96\xAD\xE5\xBC\x80)\n"), list,
               kDefaultId);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Value, "\xB6\xCF\xBF\xAA");  // the same two characters in GBK
}

TEST_F(LangFileTest, TakesAFileThatIsNotUtf8AsTheSystemCodePage) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  TMultiLangList list;
  LoadLangFile(Write("gbk.Lang", ".R2052(Off)(\xB6\xCF\xBF\xAA)\r\n"), list, kDefaultId);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0).Value, "\xB6\xCF\xBF\xAA");
}

}  // namespace
}  // namespace ui
