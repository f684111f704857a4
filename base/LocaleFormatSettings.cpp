#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/FormatDateTime.h"
#include "base/FormatSettings.h"
#include "platform/CodePage.h"
#include "platform/Iconv.h"

namespace base {
namespace {

// Some categories of the user's locale, as the environment names them, read through
// nl_langinfo_l: a global setlocale would also change how the C library reads and writes
// numbers for the whole process.
class UserLocale {
 public:
  explicit UserLocale(int mask) : handle_(::newlocale(mask, "", static_cast<locale_t>(nullptr))) {}
  ~UserLocale() {
    if (Valid())
      ::freelocale(handle_);
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;

  bool Valid() const { return handle_ != static_cast<locale_t>(nullptr); }

  std::string_view Raw(nl_item item) const {
    const char* text = ::nl_langinfo_l(item, handle_);
    return text != nullptr ? text : "";
  }

  // One of the small numbers of LC_MONETARY; nothing when the locale leaves it open
  // (CHAR_MAX, which glibc keeps as the byte 0xFF) or it lies outside [0, limit].
  std::optional<int> Number(nl_item item, int limit) const {
    // The number is the first byte, which may be 0: not a text.
    const char* raw = ::nl_langinfo_l(item, handle_);
    if (raw == nullptr)
      return std::nullopt;
    const int value = static_cast<unsigned char>(raw[0]);
    return value <= limit ? std::optional<int>(value) : std::nullopt;
  }

  // A text of the category whose charset `codesetItem` names, converted to `target`;
  // nothing when it is empty or does not convert.
  std::optional<std::string> Text(nl_item item, nl_item codesetItem, const std::string& target,
                                  platform::Unmappable policy) const {
    std::string_view raw = Raw(item);
    if (raw.empty())
      return std::nullopt;
    std::string codeset(Raw(codesetItem));
    if (codeset.empty())
      codeset = "ANSI_X3.4-1968";
    std::optional<std::string> converted = platform::Iconv(target, codeset).Convert(raw, policy);
    if (!converted || converted->empty())
      return std::nullopt;
    return converted;
  }

  std::optional<std::string> LocalText(nl_item item, nl_item codesetItem) const {
    return Text(item, codesetItem, platform::SystemCodePage(), platform::Unmappable::Replace);
  }

 private:
  locale_t handle_;
};

// A separator the settings can hold in one byte. Spaces of other widths (the no-break
// spaces of French or Russian grouping) separate as a space, a typographic apostrophe
// (Swiss grouping) as an apostrophe; anything else leaves the default.
std::optional<char> SingleByteSeparator(const UserLocale& locale, nl_item item, nl_item codeset) {
  const std::optional<std::string> utf8 =
      locale.Text(item, codeset, "UTF-8", platform::Unmappable::Fail);
  if (!utf8)
    return std::nullopt;
  if (utf8->size() == 1 && static_cast<unsigned char>((*utf8)[0]) < 0x80)
    return (*utf8)[0];
  if (*utf8 == "\u00A0" || *utf8 == "\u202F" || *utf8 == "\u2009")
    return ' ';
  if (*utf8 == "\u2019")
    return '\'';
  return std::nullopt;
}

void ReadNumeric(TFormatSettings& settings) {
  const UserLocale locale(LC_NUMERIC_MASK);
  if (!locale.Valid())
    return;
  if (std::optional<char> decimal = SingleByteSeparator(locale, RADIXCHAR, _NL_NUMERIC_CODESET))
    settings.DecimalSeparator = *decimal;
  if (std::optional<char> thousands = SingleByteSeparator(locale, THOUSEP, _NL_NUMERIC_CODESET))
    settings.ThousandSeparator = *thousands;
  // A locale without grouping keeps the default, which must not be the decimal mark.
  if (settings.ThousandSeparator == settings.DecimalSeparator)
    settings.ThousandSeparator = settings.DecimalSeparator == ',' ? '.' : ',';
}

// The class library's negative currency formats, by symbol placement, a space between
// symbol and number, and the sign's position (POSIX n_sign_posn 0-4: parentheses, before
// all, after all, just before the symbol, just after it).
constexpr std::uint8_t kNegativeFormats[2][2][5] = {
    // symbol after the number: "(1$)" "-1$" "1$-" "1-$" "1$-"; with a space
    {{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
    // symbol before: "($1)" "-$1" "$1-" "-$1" "$-1"; with a space
    {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}},
};

void ReadMonetary(TFormatSettings& settings) {
  const UserLocale locale(LC_MONETARY_MASK);
  if (!locale.Valid())
    return;
  if (std::optional<std::string> symbol =
          locale.Text(__CURRENCY_SYMBOL, _NL_MONETARY_CODESET, platform::SystemCodePage(),
                      platform::Unmappable::Fail)) {
    settings.CurrencyString = *symbol;
  } else if (std::optional<std::string> code =
                 locale.LocalText(__INT_CURR_SYMBOL, _NL_MONETARY_CODESET)) {
    // A symbol the code page cannot show: the international code ("EUR ") instead.
    std::string trimmed = code->substr(0, code->find_last_not_of(' ') + 1);
    if (!trimmed.empty())
      settings.CurrencyString = trimmed;
  }
  if (std::optional<int> digits = locale.Number(__FRAC_DIGITS, 9))
    settings.CurrencyDecimals = static_cast<std::uint8_t>(*digits);
  // sep_by_space 2 puts the space between sign and symbol, which no format of the class
  // library has: it counts as no space between symbol and number.
  const std::optional<int> precedes = locale.Number(__P_CS_PRECEDES, 1);
  const std::optional<int> spaced = locale.Number(__P_SEP_BY_SPACE, 2);
  if (precedes && spaced)
    settings.CurrencyFormat =
        static_cast<std::uint8_t>((*precedes ? 0 : 1) + (*spaced == 1 ? 2 : 0));
  const std::optional<int> negPrecedes = locale.Number(__N_CS_PRECEDES, 1);
  const std::optional<int> negSpaced = locale.Number(__N_SEP_BY_SPACE, 2);
  const std::optional<int> signPosition = locale.Number(__N_SIGN_POSN, 4);
  if (negPrecedes && negSpaced && signPosition)
    settings.NegCurrFormat = kNegativeFormats[*negPrecedes][*negSpaced == 1][*signPosition];
}

void ReadShortNames(TFormatSettings& settings) {
  const UserLocale locale(LC_TIME_MASK);
  if (!locale.Valid())
    return;
  for (std::size_t i = 0; i < settings.ShortMonthNames.size(); ++i) {
    if (std::optional<std::string> name =
            locale.LocalText(static_cast<nl_item>(ABMON_1 + i), _NL_TIME_CODESET))
      settings.ShortMonthNames[i] = *name;
  }
  for (std::size_t i = 0; i < settings.ShortDayNames.size(); ++i) {
    if (std::optional<std::string> name =
            locale.LocalText(static_cast<nl_item>(ABDAY_1 + i), _NL_TIME_CODESET))
      settings.ShortDayNames[i] = *name;
  }
}

}  // namespace

TFormatSettings LocaleFormatSettings() {
  TFormatSettings settings;
  ReadNumeric(settings);
  ReadMonetary(settings);
  ReadShortNames(settings);
  settings.LongTimeFormat = SystemLongTimeFormat();
  settings.ShortTimeFormat = ShortTimeFormatOf(settings.LongTimeFormat);
  return settings;
}

std::string SystemLongTimeFormat() {
  const UserLocale locale(LC_TIME_MASK);
  if (!locale.Valid())
    return "hh:nn:ss";
  // The formats' words ("%H时%M分%S秒") are in the locale's charset.
  const std::string timeFormat = locale.LocalText(T_FMT, _NL_TIME_CODESET).value_or("");
  const std::string ampmFormat = locale.LocalText(T_FMT_AMPM, _NL_TIME_CODESET).value_or("");
  std::string format = TimeFormatFromStrftime(timeFormat, ampmFormat);
  return format.empty() ? "hh:nn:ss" : format;
}

}  // namespace base
