// The format settings the program leaves to the system come from the user's locale.
// The machine may have no locale but C, so the suite makes the ones it needs with
// localedef in a folder of its own and points LOCPATH at it.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "base/FormatDateTime.h"
#include "base/FormatSettings.h"
#include "platform/CodePage.h"
#include "platform/tests/ScopedVariable.h"

// glibc's newlocale builds its search list from LOCPATH and never frees it
// (__argz_add_sep); these tests set LOCPATH to use locales they made, the program does
// not. Read only by LeakSanitizer, in sanitized builds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:__argz_add_sep\n";
}

namespace base {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "zh_CN.GBK"};

using platform::testing::ScopedVariable;

class LocaleFormatSettingsTest : public ::testing::Test {
 protected:
  static bool SystemHas(const char* name) {
    locale_t locale = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
      return false;
    ::freelocale(locale);
    return true;
  }

  static void SetUpTestSuite() {
    char pattern[] = "/tmp/nimbrel-locales-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      return;
    }
    folder_ = new fs::path(pattern);
    for (const char* name : kLocales) {
      if (SystemHas(name)) {
        continue;
      }
      const std::string source = std::string(name).substr(0, 5);
      const std::string charmap = std::string(name).substr(6);
      const std::string command = "localedef -i " + source + " -f " + charmap + " " +
                                  (*folder_ / name).string() + " >/dev/null 2>&1";
      // localedef reports warnings with status 1 and still writes the locale.
      std::system(command.c_str());
    }
  }
  static void TearDownTestSuite() {
    if (folder_ != nullptr) {
      std::error_code ignored;
      fs::remove_all(*folder_, ignored);
      delete folder_;
      folder_ = nullptr;
    }
  }

  // The settings under locale `name`, or nothing when it is neither on the system nor
  // could be made here.
  static std::optional<TFormatSettings> SettingsUnder(const char* name) {
    if (SystemHas(name)) {
      ScopedVariable all("LC_ALL", name);
      return LocaleFormatSettings();
    }
    if (folder_ == nullptr || !fs::exists(*folder_ / name / "LC_MONETARY")) {
      return std::nullopt;
    }
    ScopedVariable path("LOCPATH", folder_->string());
    ScopedVariable all("LC_ALL", name);
    return LocaleFormatSettings();
  }

  void TearDown() override { platform::SetSystemCodePage(""); }

  static inline fs::path* folder_ = nullptr;
};

#define SETTINGS_OR_SKIP(var, name)                                                    \
  std::optional<TFormatSettings> var = SettingsUnder(name);                            \
  if (!var)                                                                            \
    GTEST_SKIP() << "locale " << name << " could not be made (localedef and Debian's " \
                 << "locales package are needed)";

TEST_F(LocaleFormatSettingsTest, GermanSeparatorsCurrencyAndShortNames) {
  SETTINGS_OR_SKIP(s, "de_DE.UTF-8");
  EXPECT_EQ(s->DecimalSeparator, ',');
  EXPECT_EQ(s->ThousandSeparator, '.');
  EXPECT_EQ(s->CurrencyString, "€");
  EXPECT_EQ(static_cast<int>(s->CurrencyFormat), 3);  // "1 €"
  EXPECT_EQ(static_cast<int>(s->NegCurrFormat), 8);   // "-1 €"
  EXPECT_EQ(static_cast<int>(s->CurrencyDecimals), 2);
  EXPECT_EQ(s->ShortMonthNames[2], "Mär");
  EXPECT_EQ(s->ShortDayNames[0], "So");
  EXPECT_EQ(s->LongTimeFormat, "hh:nn:ss");
}

// The date settings stay the program's own whatever the locale.
TEST_F(LocaleFormatSettingsTest, DateSettingsStayFixed) {
  SETTINGS_OR_SKIP(s, "de_DE.UTF-8");
  const TFormatSettings defaults;
  EXPECT_EQ(s->DateSeparator, defaults.DateSeparator);
  EXPECT_EQ(s->ShortDateFormat, defaults.ShortDateFormat);
  EXPECT_EQ(s->LongDateFormat, defaults.LongDateFormat);
  EXPECT_EQ(s->LongMonthNames, defaults.LongMonthNames);
  EXPECT_EQ(s->LongDayNames, defaults.LongDayNames);
}

// French groups digits with a narrow no-break space, which no single byte holds.
TEST_F(LocaleFormatSettingsTest, ASpaceOfSeveralBytesSeparatesAsASpace) {
  SETTINGS_OR_SKIP(s, "fr_FR.UTF-8");
  EXPECT_EQ(s->DecimalSeparator, ',');
  EXPECT_EQ(s->ThousandSeparator, ' ');
  EXPECT_EQ(s->ShortMonthNames[0], "janv.");
}

// A GBK locale's texts are converted to the system code page, whatever that is.
TEST_F(LocaleFormatSettingsTest, TextsOfAGbkLocaleComeInTheSystemCodePage) {
  for (const char* codePage : {"UTF-8", "GBK"}) {
    ASSERT_TRUE(platform::SetSystemCodePage(codePage));
    auto local = [](const char* utf8) { return platform::FromUtf8(utf8).value_or("?"); };
    SETTINGS_OR_SKIP(s, "zh_CN.GBK");
    EXPECT_EQ(s->CurrencyString, local("￥")) << codePage;
    EXPECT_EQ(static_cast<int>(s->CurrencyFormat), 0) << codePage;  // "￥1"
    EXPECT_EQ(static_cast<int>(s->NegCurrFormat), 2) << codePage;   // "￥-1"
    EXPECT_EQ(s->ShortMonthNames[0], local("1月")) << codePage;
    EXPECT_EQ(s->ShortDayNames[0], local("日")) << codePage;
    EXPECT_EQ(FormatDateTime("tt", EncodeTime(5, 6, 7, 0), *s), local("05时06分07秒")) << codePage;
  }
}

TEST_F(LocaleFormatSettingsTest, TheCLocaleLeavesTheDefaults) {
  ScopedVariable all("LC_ALL", "C");
  const TFormatSettings s = LocaleFormatSettings();
  const TFormatSettings defaults;
  EXPECT_EQ(s.DecimalSeparator, defaults.DecimalSeparator);
  EXPECT_EQ(s.ThousandSeparator, defaults.ThousandSeparator);
  EXPECT_EQ(s.CurrencyString, defaults.CurrencyString);
  EXPECT_EQ(static_cast<int>(s.CurrencyFormat), static_cast<int>(defaults.CurrencyFormat));
  EXPECT_EQ(static_cast<int>(s.NegCurrFormat), static_cast<int>(defaults.NegCurrFormat));
  EXPECT_EQ(static_cast<int>(s.CurrencyDecimals), static_cast<int>(defaults.CurrencyDecimals));
  EXPECT_EQ(s.ShortMonthNames, defaults.ShortMonthNames);
  EXPECT_EQ(s.ShortDayNames, defaults.ShortDayNames);
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");
}

TEST_F(LocaleFormatSettingsTest, ReadingTheLocaleLeavesTheProcessLocaleAlone) {
  const std::string before = ::setlocale(LC_ALL, nullptr);
  SETTINGS_OR_SKIP(s, "de_DE.UTF-8");
  EXPECT_EQ(::setlocale(LC_ALL, nullptr), before);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  EXPECT_STREQ(buffer, "1.5");
}

}  // namespace
}  // namespace base
