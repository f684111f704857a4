/*
 * Checks that LangIdOfLocale maps a locale name to a language id whatever its codeset or
 * @modifier, with 1033 for C, POSIX, empty and unknown names, and that SystemDefaultLangId reads
 * the environment until SetSystemDefaultLangId overrides it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/tests/TestNames.h"
#include "ui/langfile/LocaleId.h"

namespace ui {
namespace {

struct LocaleCase {
  const char* locale;
  std::int32_t id;
  friend void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.locale);
  }
};

class LangIdOfLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LangIdOfLocaleTest, MapsTheLocaleName) {
  EXPECT_EQ(LangIdOfLocale(GetParam().locale), GetParam().id);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LangIdOfLocaleTest,
    ::testing::Values(LocaleCase{"zh_CN.UTF-8", 2052}, LocaleCase{"zh_TW.Big5", 1028},
                      LocaleCase{"en_US.UTF-8", 1033}, LocaleCase{"en_GB", 2057},
                      LocaleCase{"de_DE@euro", 1031}, LocaleCase{"de_LU.UTF-8", 1031},
                      LocaleCase{"C", 1033}, LocaleCase{"POSIX", 1033}, LocaleCase{"C.UTF-8", 1033},
                      LocaleCase{"", 1033}, LocaleCase{"xx_YY", 1033}),
    platform::testing::NameBy([](const LocaleCase& c) { return c.locale; }));

TEST(SystemDefaultLangId, FollowsTheUserInterfaceLocaleUnlessSet) {
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
  ::setenv("LANG", "en_US.UTF-8", 1);
  // LC_ALL is empty, so LC_MESSAGES, giving 2052, wins over LANG's 1033.
  EXPECT_EQ(SystemDefaultLangId(), 2052);
  SetSystemDefaultLangId(1041);
  EXPECT_EQ(SystemDefaultLangId(), 1041);
  // Setting 0 drops the override and the environment's id returns.
  SetSystemDefaultLangId(0);
  EXPECT_EQ(SystemDefaultLangId(), 2052);
}

}  // namespace
}  // namespace ui
