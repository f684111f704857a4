/*
 * Keeps one process-wide set of format settings, built from the user's locale on first use. It
 * also overwrites the date fields of a given set with the program's own separator, date formats,
 * long month and day names and AM/PM texts, each converted to the system code page.
 */
#include "base/FormatSettings.h"

#include "base/FormatDateTime.h"
#include "base/LocalText.h"

namespace base {

TFormatSettings& FormatSettings() {
  // A function-local static is built on the first call only, so the locale is read once and later
  // changes to the environment are not seen.
  static TFormatSettings settings = LocaleFormatSettings();
  return settings;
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
