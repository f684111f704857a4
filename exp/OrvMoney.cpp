/*
 * Turns a money format text into a TRenMinBi's fields and gives it the amount as a fixed digit
 * text. SetFormat resets every field through SetDefaults, then walks the format: each code
 * character goes to ParseCode, and literal runs are gathered into a template with one %s where the
 * amount goes. The style's zero and point texts are settled only at the end, once every style code
 * is known. SetAmount formats a real into FAmountText, while SetAmountText takes digits as given.
 * The constructor sets the format before the amount because the width and decimals come from the
 * format.
 */
#include "exp/OrvMoney.h"

#include <algorithm>

#include "base/Format.h"
#include "exp/MoneyStyles.h"
#include "platform/CodePage.h"

namespace expr {
namespace {

// The seven characters that start a format code; each has its own case in ParseCode.
bool IsCode(char c) {
  return c == '#' || c == '$' || c == '&' || c == ',' || c == '@' || c == '^' || c == '~';
}

bool IsQuote(char c) {
  return c == '\'' || c == '"';
}

// The text between the quotes at i, if a quote is there; an unclosed quote runs to the end.
std::optional<std::string> ReadText(std::string_view format, std::size_t& i) {
  if (i >= format.size() || !IsQuote(format[i]))
    return std::nullopt;
  // The closing quote must be the same character as the opening one, so a single-quoted text may
  // hold double quotes. Example: at 'ab' with i on the first quote, close is i+3, the text is ab,
  // and i moves past the closing quote.
  std::size_t close = format.find(format[i], i + 1);
  std::size_t end = close == std::string_view::npos ? format.size() : close;
  std::string text(format.substr(i + 1, end - i - 1));
  // An unclosed quote consumes the rest of the format, so no code after it is read.
  i = close == std::string_view::npos ? format.size() : close + 1;
  return text;
}

// An optional sign and decimal digits at i; a sign without digits is not taken. Values
// beyond the int range are held at its ends.
std::optional<int> ReadInt(std::string_view format, std::size_t& i) {
  // Works on a copy p so a lone sign leaves i unchanged: for "-x" nothing is returned and i still
  // points at '-'.
  std::size_t p = i;
  bool negative = false;
  if (p < format.size() && (format[p] == '+' || format[p] == '-'))
    negative = format[p++] == '-';
  if (p >= format.size() || format[p] < '0' || format[p] > '9')
    return std::nullopt;
  long long value = 0;
  for (; p < format.size() && format[p] >= '0' && format[p] <= '9'; ++p)
    value = std::min<long long>(value * 10 + (format[p] - '0'), INT32_MAX);
  i = p;
  return static_cast<int>(negative ? -value : value);
}

// Consumes c only when it comes next, so the caller learns whether an optional marker was written.
bool Take(std::string_view format, std::size_t& i, char c) {
  if (i < format.size() && format[i] == c) {
    ++i;
    return true;
  }
  return false;
}

}  // namespace

TRenMinBi::TRenMinBi(std::string_view format, long double amount) {
  SetFormat(format);
  SetAmount(amount);
}

void TRenMinBi::SetDefaults() {
  FStyle = 0;
  FCurrencyText.reset();
  FWholeText.reset();
  // The zero and point texts start as style 0's; if no code replaces them with another text, the
  // end of SetFormat swaps in the chosen style's texts.
  FZeroText = MoneyStyle(0).Digits[0];
  FWidth = 1;
  FDecimals = 2;
  FGroupSize = 3;
  FGroupText.reset();
  FUnitMode = false;
  FReadingMode = false;
  FUnitText.reset();
  FPointAsUnit = true;
  FPointText = MoneyStyle(0).Point;
  FDigitSelect = false;
  FDigitPosition = 0;
  FTemplate = "%s";
}

void TRenMinBi::SetFormat(std::string_view format) {
  SetDefaults();
  std::string before, after;
  bool codeSeen = false;
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (IsCode(c)) {
      codeSeen = true;
      // ++i passes the code character, so ParseCode reads its optional text and number from the
      // next position and leaves i after them.
      ParseCode(c, format, ++i);
      continue;
    }
    // Literal text before the first code goes in front of the amount, and all later literal text
    // goes after it, even text between codes: "Total:$#10.2 only" gives the template "Total:%s
    // only".
    std::string& literal = codeSeen ? after : before;
    std::size_t end;
    if (IsQuote(c)) {
      // A quoted run is copied with its quotes, so code characters inside it stay literal; an
      // unclosed quote runs to the end of the format.
      std::size_t close = format.find(c, i + 1);
      end = close == std::string_view::npos ? format.size() : close + 1;
    } else {
      // A whole character: a trail byte of a double-byte character may look like a code.
      end = i + std::max<std::size_t>(1, platform::CharByteCount(format, i));
    }
    literal.append(format.substr(i, end - i));
    i = end;
  }
  FTemplate = before + "%s" + after;

  // An out-of-range "@" number falls back to style 0 before the style table is read.
  if (FStyle < 0 || FStyle >= kMoneyStyleCount)
    FStyle = 0;
  const TMoneyStyle& style = MoneyStyle(FStyle);
  // Styling happens only after the whole format is read, so a "#" written before "@" still gets
  // the chosen style's zero; an explicit text other than "0" or "." is kept.
  if (FZeroText == "0")
    FZeroText = style.Digits[0];
  if (FPointText == ".")
    FPointText = style.Point;
}

void TRenMinBi::ParseCode(char code, std::string_view format, std::size_t& i) {
  switch (code) {
    case '#': {
      // A "#" without a quoted text sets the zero text back to "0" (restyled later). Width
      // defaults to 1 and is clamped, so "#999" gives 255.
      FZeroText = ReadText(format, i).value_or("0");
      FWidth = std::clamp(ReadInt(format, i).value_or(1), 0, kMaxWidth);
      // Decimals are read only after a '.': "#8" keeps the decimals already set, and "#8." with no
      // number gives 2.
      if (Take(format, i, '.'))
        FDecimals = std::clamp(ReadInt(format, i).value_or(2), 0, kMaxDecimals);
      break;
    }
    case '$':
      FCurrencyText = ReadText(format, i).value_or(MoneyWord("￥"));
      break;
    case '&': {
      // Every "&" switches units on; a quoted empty text right after switches them off again, and
      // a non-empty one replaces the unit words.
      FUnitMode = true;
      if (Take(format, i, '&'))
        FReadingMode = true;
      if (std::optional<std::string> text = ReadText(format, i)) {
        if (text->empty())
          FUnitMode = false;
        else
          FUnitText = std::move(text);
      }
      // Each "&" rewrites FPointAsUnit, so an "&" without '.' makes it false although its default
      // is true. With '.', a missing text sets ".".
      FPointAsUnit = Take(format, i, '.');
      if (FPointAsUnit)
        FPointText = ReadText(format, i).value_or(".");
      break;
    }
    case ',':
      // A bare "," sets group size 3 and text ","; FGroupText stays absent until a "," code
      // appears.
      FGroupSize = ReadInt(format, i).value_or(3);
      FGroupText = ReadText(format, i).value_or(",");
      break;
    case '@':
      FStyle = ReadInt(format, i).value_or(0);
      break;
    case '^':
      FDigitSelect = true;
      FDigitPosition = ReadInt(format, i).value_or(0);
      break;
    case '~':
      FWholeText = ReadText(format, i).value_or(MoneyWord("整"));
      break;
  }
}

// Formats with a copy of the global settings whose decimal separator is forced to '.', so the
// digit text looks the same under any locale. "%*.*f" takes width, then decimals: width 8, 2
// decimals and 12.5 give "   12.50".
void TRenMinBi::SetAmount(long double amount) {
  base::TFormatSettings settings = base::FormatSettings();
  settings.DecimalSeparator = '.';
  base::TFormatArg args[] = {FWidth, FDecimals, amount};
  FAmountText = base::Format(settings, "%*.*f", args);
}

// Cuts or pads the text as given, with no rounding: with 2 decimals "12.345" becomes "12.34" and
// "7" becomes "7.00"; with 0 decimals "3.9" becomes "3".
void TRenMinBi::SetAmountText(std::string_view digits) {
  std::string text(digits);
  std::size_t point = text.find('.');
  if (point == std::string::npos) {
    // A text without a point has no decimals, whatever its length.
    if (FDecimals > 0)
      text += "." + std::string(FDecimals, '0');
  } else if (FDecimals == 0) {
    text.erase(point);
  } else {
    std::size_t decimals = text.size() - point - 1;
    if (decimals > static_cast<std::size_t>(FDecimals))
      text.erase(point + 1 + FDecimals);
    else
      text.append(FDecimals - decimals, '0');
  }
  // Left padding with blanks gives the same right alignment that "%*" gives in SetAmount.
  if (text.size() < static_cast<std::size_t>(FWidth))
    text.insert(0, FWidth - text.size(), ' ');
  FAmountText = std::move(text);
}

std::string MoneyInWords(std::string_view format, long double amount) {
  return TRenMinBi(format, amount).AmountInWords();
}

std::string MoneyTextInWords(std::string_view format, std::string_view digits) {
  // The amount 0 only serves to build the formatter; SetAmountText then replaces its digit text.
  TRenMinBi money(format, 0);
  money.SetAmountText(digits);
  return money.AmountInWords();
}

}  // namespace expr
