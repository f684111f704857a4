/*
 * Parses dates and times with a scanner that keeps a read position and skips blanks before each
 * token. TScanner::Date reads two or three numbers and assigns them by the order that DateOrderOf
 * finds in the short date format. TScanner::Time reads hour[:min[:sec[.msec]]], with an AM/PM mark
 * before or after. Each Try function requires AtEnd after its parse. TryStrToDateTime reads a date
 * and an optional time, or falls back to a time alone. The Str forms turn a failure into
 * EConvertError through Converted and NotValid.
 */
#include "base/DateTimeText.h"

#include <string>

#include "platform/AsciiCase.h"
#include "base/Exceptions.h"

namespace base {
namespace {

enum class TDateOrder { MDY, DMY, YMD };

// The order of the first year, month or day token of the short date format; quoted
// text in the format is not a token.
TDateOrder DateOrderOf(std::string_view format) {
  // The opening quote character while inside quoted text, 0 outside it; nothing is a token until
  // the same character closes the quote.
  char quote = 0;
  for (char c : format) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    // Only the first letter counts: "dd/MM/yyyy" gives DMY and "'Day' yyyy/MM" gives YMD. A format
    // with no token falls back to MDY.
    switch (platform::UpperAscii(c)) {
      case 'Y':
        return TDateOrder::YMD;
      case 'D':
        return TDateOrder::DMY;
      case 'M':
        return TDateOrder::MDY;
      default:
        break;
    }
  }
  return TDateOrder::MDY;
}

class TScanner {
 public:
  TScanner(std::string_view text, const TFormatSettings& settings)
      : text_(text), settings_(settings) {}

  bool Date(TDateTime& value) {
    // The digit counts let a three- or four-digit year such as "0099" escape the two-digit window.
    int n[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
    if (!Number(n[0], digits[0]) || !Char(settings_.DateSeparator) || !Number(n[1], digits[1]))
      return false;
    int count = 2;
    if (Char(settings_.DateSeparator)) {
      if (!Number(n[2], digits[2]))
        return false;
      count = 3;
    }
    int year, yearDigits, month, day;
    TDateOrder order = DateOrderOf(settings_.ShortDateFormat);
    // With only two numbers they are month and day, and the year is the current one. yearDigits =
    // 4 keeps it out of the window.
    if (count == 2) {
      year = CurrentYear();
      yearDigits = 4;
      month = order == TDateOrder::DMY ? n[1] : n[0];
      day = order == TDateOrder::DMY ? n[0] : n[1];
    } else if (order == TDateOrder::YMD) {
      year = n[0], yearDigits = digits[0], month = n[1], day = n[2];
    } else {
      year = n[2], yearDigits = digits[2];
      month = order == TDateOrder::MDY ? n[0] : n[1];
      day = order == TDateOrder::MDY ? n[1] : n[0];
    }
    // The window places the year in the century starting TwoDigitYearCenturyWindow years before
    // now. In 2024 with window 50, centuryBase is 1974: 30 becomes 1930, which is below it, so
    // 2030; 80 stays 1980. With window 0 every two-digit year lands in 2000 ... 2099.
    if (year <= 99 && yearDigits <= 2) {
      int centuryBase = CurrentYear() - settings_.TwoDigitYearCenturyWindow;
      year += centuryBase / 100 * 100;
      if (settings_.TwoDigitYearCenturyWindow > 0 && year < centuryBase)
        year += 100;
    }
    // Only TryEncodeDate rejects an impossible date, such as 31/02. The scanner's position has
    // already moved, which is why TryStrToDateTime falls back with a new scanner.
    return TryEncodeDate(year, month, day, value);
  }

  bool Time(TDateTime& value) {
    // The mark may come first, as in "PM 3:15"; otherwise it is looked for again after the
    // numbers.
    int pm = AmPm();
    int hour, min = 0, sec = 0, msec = 0, digits;
    if (!Number(hour, digits))
      return false;
    bool separated = false;
    if (Char(settings_.TimeSeparator)) {
      separated = true;
      if (!Number(min, digits))
        return false;
      if (Char(settings_.TimeSeparator)) {
        if (!Number(sec, digits))
          return false;
        // Milliseconds are read only after seconds and only after a decimal separator.
        if (Char(settings_.DecimalSeparator) && !Number(msec, digits))
          return false;
      }
    }
    if (pm < 0)
      pm = AmPm();
    // A bare number is no time: without a separator only an AM/PM mark makes it one.
    if (!separated && pm < 0)
      return false;
    if (pm >= 0) {
      if (hour == 0 || hour > 12)
        return false;
      // 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15; hours 0 and above 12 are rejected when a
      // mark is present.
      hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    return TryEncodeTime(hour, min, sec, msec, value);
  }

  bool AtEnd() {
    Blanks();
    return pos_ == text_.size();
  }

 private:
  void Blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ')
      ++pos_;
  }

  bool Number(int& value, int& digits) {
    Blanks();
    std::size_t start = pos_;
    long n = 0;
    // Digits past 100'000'000 are consumed but not added, so the value stays below 10^9 and fits
    // an int; such a number then fails validation.
    for (; pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; ++pos_)
      if (n < 100000000)
        n = n * 10 + (text_[pos_] - '0');
    digits = static_cast<int>(pos_ - start);
    value = static_cast<int>(n);
    return digits > 0;
  }

  bool Char(char c) {
    Blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Word(std::string_view word) {
    // Word does not skip blanks itself; AmPm calls Blanks first. An empty word never matches, so
    // an empty settings text cannot match at every position.
    if (word.empty() || text_.size() - pos_ < word.size() ||
        !platform::SameTextAscii(text_.substr(pos_, word.size()), word))
      return false;
    pos_ += word.size();
    return true;
  }

  // 0 for AM, 1 for PM, -1 for no mark: the settings' texts first, then "AM" and "PM".
  int AmPm() {
    Blanks();
    if (Word(settings_.TimeAMString) || Word("AM"))
      return 0;
    if (Word(settings_.TimePMString) || Word("PM"))
      return 1;
    return -1;
  }

  // Asks the clock on each call, so a date without a year uses the year at the time of parsing.
  static int CurrentYear() { return DecodeDate(Now()).Year; }

  std::string_view text_;
  // Held by reference: a scanner must not outlive the settings it was given, which holds because
  // each one is local to a Try function.
  const TFormatSettings& settings_;
  std::size_t pos_ = 0;
};

TDateTime Combine(TDateTime date, TDateTime time) {
  // Before the epoch the fraction still counts forward from midnight by its magnitude.
  return date >= 0 ? date + time : date - time;
}

[[noreturn]] void NotValid(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  TScanner scanner(text, settings);
  TDateTime date;
  // value is assigned only after the whole text has been used, which keeps it unchanged on
  // failure.
  if (!scanner.Date(date) || !scanner.AtEnd())
    return false;
  value = date;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  TScanner scanner(text, settings);
  TDateTime time;
  if (!scanner.Time(time) || !scanner.AtEnd())
    return false;
  value = time;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  TScanner scanner(text, settings);
  TDateTime date = 0, time = 0;
  if (scanner.Date(date)) {
    // Once a date has been read, a trailing part that is not a complete time fails the whole text;
    // there is no fallback to a time alone.
    if (!scanner.AtEnd() && (!scanner.Time(time) || !scanner.AtEnd()))
      return false;
    value = Combine(date, time);
    return true;
  }
  // Reached only when no date reads. For "3:15" with "/" as the date separator, the date fails at
  // the separator and the text is parsed again from the start as a time.
  return TryStrToTime(text, value, settings);
}

namespace {

using TTryConvert = bool (*)(std::string_view, TDateTime&, const TFormatSettings&);

// Shares the throwing path of the three Str forms; what names the type in the message.
TDateTime Converted(TTryConvert convert, std::string_view text, const TFormatSettings& settings,
                    const char* what) {
  TDateTime value;
  if (!convert(text, value, settings))
    NotValid(text, what);
  return value;
}

}  // namespace

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  return Converted(TryStrToDate, text, settings, "date");
}

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  return Converted(TryStrToTime, text, settings, "time");
}

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  return Converted(TryStrToDateTime, text, settings, "date and time");
}

}  // namespace base
