#include "base/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include "base/FormatDateTime.h"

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
  settings.LongDateFormat = "YYYY年M月D日";
  settings.LongMonthNames = {"元月", "二月", "三月", "四月", "五月",   "六月",
                             "七月", "八月", "九月", "十月", "十一月", "十二月"};
  settings.LongDayNames = {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  settings.TimeAMString = "上午";
  settings.TimePMString = "下午";
}

}  // namespace base
