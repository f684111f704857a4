#include "base/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include "base/FormatDateTime.h"
#include "base/LocalText.h"

namespace base {

namespace {

TFormatSettings SystemSettings() {
  TFormatSettings settings;
  settings.LongTimeFormat = SystemLongTimeFormat();
  settings.ShortTimeFormat = ShortTimeFormatOf(settings.LongTimeFormat);
  return settings;
}

}  // namespace

TFormatSettings& FormatSettings() {
  static TFormatSettings settings = SystemSettings();
  return settings;
}

std::string SystemLongTimeFormat() {
  // The user's locale, read without making it the process's: a global setlocale would
  // also change how the C library reads and writes numbers.
  locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    locale = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  }
  if (locale == static_cast<locale_t>(nullptr))
    return "hh:nn:ss";
  std::string format =
      TimeFormatFromStrftime(::nl_langinfo_l(T_FMT, locale), ::nl_langinfo_l(T_FMT_AMPM, locale));
  ::freelocale(locale);
  return format.empty() ? "hh:nn:ss" : format;
}

void InstallStartupDateSettings(TFormatSettings& settings) {
  settings.DateSeparator = '.';
  settings.ShortDateFormat = "YYYY.M.D";
  settings.LongDateFormat = LocalText("YYYY年M月D日");
  const char* const months[12] = {"元月", "二月", "三月", "四月", "五月",   "六月",
                                  "七月", "八月", "九月", "十月", "十一月", "十二月"};
  for (std::size_t i = 0; i < settings.LongMonthNames.size(); ++i) {
    settings.LongMonthNames[i] = LocalText(months[i]);
  }
  const char* const days[7] = {"星期天", "星期一", "星期二", "星期三",
                               "星期四", "星期五", "星期六"};
  for (std::size_t i = 0; i < settings.LongDayNames.size(); ++i) {
    settings.LongDayNames[i] = LocalText(days[i]);
  }
  settings.TimeAMString = LocalText("上午");
  settings.TimePMString = LocalText("下午");
}

}  // namespace base
