/*
 * Turns a date-time into text by the class library's format tokens and derives such formats from
 * strftime time formats. FormatDateTime decodes the value once into Parts, then AppendFormatted
 * reads the format left to right, grouping repeated letters case-insensitively into one token and
 * appending numbers, names from the settings or literal text. Tokens such as ddddd, t and c expand
 * other formats of the settings by calling AppendFormatted again, up to a depth limit. A scan for
 * an am/pm token before formatting decides whether hours use a 12-hour clock.
 * TimeFormatFromStrftime and ShortTimeFormatOf build and trim time formats for these settings.
 */
#include "base/FormatDateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/AsciiCase.h"
#include "platform/CodePage.h"

namespace base {

namespace {

// Needs at <= text.size(), which every caller keeps by passing a position inside the text; the
// size difference then cannot wrap.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (platform::UpperAscii(text[at + i]) != platform::UpperAscii(prefix[i]))
      return false;
  }
  return true;
}

// Length of the am/pm token at position at, 0 when there is none.
std::size_t AmPmTokenLength(std::string_view format, std::size_t at) {
  // Matching ignores case, so "AM/PM" and "Am/Pm" are tokens too; a lone "a" is none.
  if (StartsWithNoCase(format, at, "am/pm"))
    return 5;
  if (StartsWithNoCase(format, at, "ampm"))
    return 4;
  if (StartsWithNoCase(format, at, "a/p"))
    return 3;
  return 0;
}

// Skips the same quoted and multi-byte text that AppendFormatted copies as literal, so an "ampm"
// inside quotes does not switch hours to 12-hour. An unclosed quote ends the scan, since all after
// it is literal.
bool HasAmPmToken(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      i += std::max<std::size_t>(platform::CharByteCount(format, i), 1) - 1;
    } else if (c == '"' || c == '\'') {
      std::size_t close = format.find(c, i + 1);
      if (close == std::string_view::npos)
        return false;
      i = close;
    } else if (AmPmTokenLength(format, i) > 0) {
      return true;
    }
  }
  return false;
}

void AppendNumber(std::string& out, int value, int minDigits) {
  char buffer[16];
  // "%0*d" pads with zeros to minDigits: (7, 2) gives "07", and a wider value is never cut.
  std::snprintf(buffer, sizeof buffer, "%0*d", minDigits, value);
  out += buffer;
}

struct Parts {
  TDateParts date;
  TTimeParts time;
  // Used minus one as the index into the day name arrays.
  int dayOfWeek;  // 1 = Sunday
};

// Formats expand each other (ddddd, c, t); settings that name themselves must not
// recurse without end.
constexpr int kMaxNesting = 3;

void AppendFormatted(std::string& out, std::string_view format, const Parts& p,
                     const TFormatSettings& s, int nesting) {
  // Past the limit a nested format adds nothing, so a ShortDateFormat of "ddddd" stops after a few
  // levels with empty output instead of recursing forever.
  if (nesting > kMaxNesting)
    return;
  // Decided once per format, so an am/pm token anywhere in it makes every h 12-hour; a nested
  // format decides for itself.
  const bool twelveHour = HasAmPmToken(format);
  bool afterHour = false;  // "m" right after an hour token means minutes
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    // A character of several bytes is text: in GBK its second byte may be a letter.
    if (static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t width = std::max<std::size_t>(platform::CharByteCount(format, i), 1);
      out.append(format.substr(i, width));
      i += width;
      continue;
    }
    const char u = platform::UpperAscii(c);
    std::size_t run = 1;
    // Example: "yyyy" is one run of 4 and "hH" one run of 2; the whole run is skipped at the end
    // of the loop unless a case resets it to 1.
    while (i + run < format.size() && platform::UpperAscii(format[i + run]) == u)
      ++run;
    // A longer run than a token knows is still one token.
    auto count = [run](std::size_t longest) { return std::min(run, longest); };
    switch (u) {
      case '"':
      case '\'': {
        // An unclosed quote makes the rest of the format literal. Quotes, separators and other
        // literals leave afterHour as it is, so in "h:m" the m still means minutes.
        std::size_t close = format.find(c, i + 1);
        if (close == std::string_view::npos)
          close = format.size();
        out.append(format.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
      case 'Y':
        // y and yy give the last two digits, three or more y's the full year in at least four.
        if (run <= 2) {
          AppendNumber(out, p.date.Year % 100, 2);
        } else {
          AppendNumber(out, p.date.Year, 4);
        }
        afterHour = false;
        break;
      case 'M':
        // m or mm right after an hour is minutes; mmm and longer are always month names, since
        // afterHour is checked only for short runs.
        if (afterHour && run <= 2) {
          AppendNumber(out, p.time.Min, static_cast<int>(run));
        } else if (run <= 2) {
          AppendNumber(out, p.date.Month, static_cast<int>(run));
        } else if (run == 3) {
          out += s.ShortMonthNames[p.date.Month - 1];
        } else {
          out += s.LongMonthNames[p.date.Month - 1];
        }
        afterHour = false;
        break;
      case 'D':
        // d and dd are the day number, ddd and dddd day names, ddddd the short date format and six
        // or more the long date format.
        switch (count(6)) {
          case 1:
          case 2:
            AppendNumber(out, p.date.Day, static_cast<int>(run));
            break;
          case 3:
            out += s.ShortDayNames[p.dayOfWeek - 1];
            break;
          case 4:
            out += s.LongDayNames[p.dayOfWeek - 1];
            break;
          case 5:
            AppendFormatted(out, s.ShortDateFormat, p, s, nesting + 1);
            break;
          default:
            AppendFormatted(out, s.LongDateFormat, p, s, nesting + 1);
            break;
        }
        afterHour = false;
        break;
      case 'H': {
        int hour = p.time.Hour;
        if (twelveHour) {
          // On the 12-hour clock 0 becomes 12 and 13 becomes 1.
          hour %= 12;
          if (hour == 0)
            hour = 12;
        }
        // count caps the width at 2, so "hhh" shows two digits while consuming all three letters.
        AppendNumber(out, hour, static_cast<int>(count(2)));
        afterHour = true;
        break;
      }
      case 'N':
        AppendNumber(out, p.time.Min, static_cast<int>(count(2)));
        afterHour = false;
        break;
      case 'S':
        AppendNumber(out, p.time.Sec, static_cast<int>(count(2)));
        afterHour = false;
        break;
      case 'Z':
        // z gives the milliseconds unpadded, zz and longer at least three digits.
        AppendNumber(out, p.time.MSec, run == 1 ? 1 : 3);
        afterHour = false;
        break;
      case 'T':
        AppendFormatted(out, run == 1 ? s.ShortTimeFormat : s.LongTimeFormat, p, s, nesting + 1);
        afterHour = false;
        break;
      case 'C':
        // Each c stands alone, so "cc" writes the date-time twice.
        run = 1;
        AppendFormatted(out, s.ShortDateFormat, p, s, nesting + 1);
        // The time is added only when the time of day is not exactly midnight.
        if (p.time.Hour || p.time.Min || p.time.Sec || p.time.MSec) {
          out += ' ';
          AppendFormatted(out, s.LongTimeFormat, p, s, nesting + 1);
        }
        afterHour = false;
        break;
      case 'A': {
        // The am/pm token's length sets run, since its letters differ and form no run.
        run = AmPmTokenLength(format, i);
        const bool pm = p.time.Hour >= 12;
        if (run == 5) {
          // Copies "am" or "pm" from the format itself, so "AM/PM" gives "PM"; "a/p" likewise
          // copies one letter.
          out.append(format.substr(pm ? i + 3 : i, 2));  // the letters keep their case
        } else if (run == 3) {
          out += format[pm ? i + 2 : i];
        } else if (run == 4) {
          out += pm ? s.TimePMString : s.TimeAMString;
        } else {
          // An "a" that starts no token is copied as a letter.
          run = 1;
          out += c;
        }
        break;
      }
      case '/':
        run = 1;
        // The "/" and ":" of a format stand for the settings' separators, not for themselves.
        out += s.DateSeparator;
        break;
      case ':':
        run = 1;
        out += s.TimeSeparator;
        break;
      default:
        run = 1;
        out += c;
        break;
    }
    i += run;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime dateTime,
                           const TFormatSettings& settings) {
  Parts parts{DecodeDate(dateTime), DecodeTime(dateTime), DayOfWeek(dateTime)};
  std::string out;
  // An empty format means "c", the short date with the long time when there is one.
  AppendFormatted(out, format.empty() ? "c" : format, parts, settings, 0);
  return out;
}

std::string DateTimeToStr(TDateTime dateTime, const TFormatSettings& settings) {
  return FormatDateTime("c", dateTime, settings);
}

std::string DateToStr(TDateTime dateTime, const TFormatSettings& settings) {
  return FormatDateTime("ddddd", dateTime, settings);
}

std::string TimeToStr(TDateTime dateTime, const TFormatSettings& settings) {
  // tt is the long time format, as ddddd above is the short date.
  return FormatDateTime("tt", dateTime, settings);
}

std::string TimeFormatFromStrftime(std::string_view strftimeFormat, std::string_view ampmFormat) {
  std::string out;
  std::string literal;
  // Literal text goes in quotes when it holds anything our tokens would read.
  auto flushLiteral = [&] {
    if (literal.empty())
      return;
    bool needsQuotes = false;
    for (char c : literal) {
      // ":" does not count, so in "%H:%M" it stays bare and reads as the time separator in
      // "hh:nn".
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/' || c == '"' || c == '\'') {
        needsQuotes = true;
      }
    }
    if (!needsQuotes) {
      out += literal;
    } else {
      // Each quote character is quoted with the other one.
      char quote = literal.find('"') != std::string::npos && literal.find('\'') == std::string::npos
                       ? '\''
                       : '"';
      out += quote;
      for (char c : literal) {
        // Example: the literal x'y" opens with a double quote; at its double quote that quote is
        // closed and a single one opened, giving "x'y"'"' which reads back as x'y".
        if (c == quote) {
          out += quote;
          quote = quote == '"' ? '\'' : '"';
          out += quote;
        }
        out += c;
      }
      out += quote;
    }
    literal.clear();
  };
  for (std::size_t i = 0; i < strftimeFormat.size(); ++i) {
    char c = strftimeFormat[i];
    // A "%" as the last byte is kept as literal text.
    if (c != '%' || i + 1 == strftimeFormat.size()) {
      literal += c;
      continue;
    }
    ++i;
    bool unpadded = false;
    // Flags, widths and the E and O modifiers are skipped; only "-" and "_" change the result, by
    // dropping the leading zero.
    while (i < strftimeFormat.size() &&
           (std::string_view("_-0^#").find(strftimeFormat[i]) != std::string_view::npos ||
            (strftimeFormat[i] >= '1' && strftimeFormat[i] <= '9') || strftimeFormat[i] == 'E' ||
            strftimeFormat[i] == 'O')) {
      unpadded = unpadded || strftimeFormat[i] == '-' || strftimeFormat[i] == '_';
      ++i;
    }
    if (i == strftimeFormat.size())
      break;
    std::string token;
    switch (strftimeFormat[i]) {
      case 'H':
      case 'I':
        token = unpadded ? "h" : "hh";
        break;
      // %k and %l pad with spaces in strftime, which these tokens cannot, so they become the
      // unpadded h.
      case 'k':
      case 'l':
        token = "h";
        break;
      case 'M':
        token = unpadded ? "n" : "nn";
        break;
      case 'S':
        token = unpadded ? "s" : "ss";
        break;
      case 'p':
      case 'P':
        token = "ampm";
        break;
      case 'T':
        token = "hh:nn:ss";
        break;
      case 'R':
        token = "hh:nn";
        break;
      case 'r':
        // A %r inside the am/pm format would recurse without end, so that case uses a fixed
        // 12-hour format instead.
        token = ampmFormat.find("%r") == std::string_view::npos ? TimeFormatFromStrftime(ampmFormat)
                                                                : "hh:nn:ss ampm";
        break;
      case 'n':
        literal += '\n';
        continue;
      case 't':
        literal += '\t';
        continue;
      case '%':
        literal += '%';
        continue;
      default:
        continue;  // a date or zone conversion has no place in a time format
    }
    // Literal text gathered so far is written, quoted when needed, before the token so the order
    // is kept.
    flushLiteral();
    out += token;
  }
  flushLiteral();
  return out;
}

std::string ShortTimeFormatOf(std::string_view longTimeFormat) {
  std::string result(longTimeFormat);
  // Quoted text is skipped whole, and an unclosed quote stops the search with the format
  // unchanged.
  for (std::size_t i = 0; i + 1 < result.size(); ++i) {
    if (result[i] == '"' || result[i] == '\'') {
      std::size_t close = result.find(result[i], i + 1);
      if (close == std::string::npos)
        break;
      i = close;
    } else if (result[i] == ':' && platform::UpperAscii(result[i + 1]) == 'S') {
      std::size_t end = i + 1;
      while (end < result.size() && platform::UpperAscii(result[end]) == 'S')
        ++end;
      result.erase(i, end - i);
      break;
    }
  }
  return result;
}

}  // namespace base
