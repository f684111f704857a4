#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "ui/langfile/LangFileReader.h"

namespace ui {
namespace {

// The shipped file must survive its own comment rules: every item complete, with a
// text, in one of the two languages it defines.
TEST(ShippedLangFile, DefinesEnglishAndChineseWithCompleteItems) {
  ASSERT_TRUE(platform::SetSystemCodePage("UTF-8"));
  TMultiLangList list;
  LoadLangFile(NIMBREL_SHIPPED_LANG_FILE, list, 1033);
  EXPECT_TRUE(list.Damage().empty()) << DescribeLangFileDamage(list.Damage().front());
  ASSERT_EQ(list.Languages().Count(), 2);
  EXPECT_EQ(list.Languages()[0], "1033=English");
  EXPECT_EQ(list.Languages()[1], "2052=简体中文");

  int components = 0, resources = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const TMLStrResItem& item = list.Items(i);
    SCOPED_TRACE(item.Name);
    EXPECT_FALSE(item.Value.empty());
    EXPECT_TRUE(item.LangId == 1033 || item.LangId == 2052);
    EXPECT_EQ(item.Value.find('\n'), std::string::npos);
    (item.IsResItem ? resources : components)++;
  }
  EXPECT_EQ(components, 52);
  EXPECT_EQ(resources, 60);
  ASSERT_NE(list.FindLangItem(2052, "Reauthentication (after callback) is starting"), nullptr);
  EXPECT_EQ(list.FindLangItem(2052, "Disconnected")->Value, "已断开");
  ASSERT_NE(list.FindLangItem(2052, "Connected by %s"), nullptr);
  EXPECT_NE(list.FindLangItem(2052, "Connected by %s")->Value.find("%s"), std::string::npos);
}

}  // namespace
}  // namespace ui
