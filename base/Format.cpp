/*
 * Implements Format: a Formatter walks the format once, copying plain text into its output and
 * handing each "%" specifier to Specifier. Specifier reads the optional index, justification,
 * width and precision, then Convert takes the next argument, checks its kind against the type
 * letter and renders it through Digits for integers and pointers or FloatToStrF for reals, after
 * which the text is padded with spaces. The position in the format and the next argument index are
 * shared state that every step advances, so specifiers consume arguments in order unless an index
 * moves it. SafeFormat wraps the same path and turns raised errors into text.
 */
#include "base/Format.h"

#include <climits>

#include "base/Exceptions.h"
#include "base/FloatText.h"

namespace base {
namespace {

// Widths and precisions beyond this are refused, so that a format text cannot make
// Format allocate without bound.
constexpr int kMaxWidth = 1 << 20;
// The class library quotes at most this many bytes of the format in its errors.
constexpr std::size_t kQuotedFormatBytes = 31;
// Digit counts for the real types: e and g default to 15 significant digits with an exponent of at
// least 3 digits; f, n and m always allow 18 significant digits and use the precision as decimals,
// 2 by default.
constexpr int kDefaultFloatPrecision = 15;
constexpr int kDefaultDecimals = 2;
constexpr int kFixedPrecision = 18;
constexpr int kExponentDigits = 3;

std::string QuotedFormat(std::string_view format) {
  std::size_t length = std::min(format.size(), kQuotedFormatBytes);
  // Do not leave half a character behind.
  if (length < format.size()) {
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to the start
    // of one; a character that would be split is left out whole.
    while (length > 0 && (static_cast<unsigned char>(format[length]) & 0xC0) == 0x80)
      --length;
  }
  return std::string(format.substr(0, length));
}

class Formatter {
 public:
  Formatter(const TFormatSettings& settings, std::string_view format, TFormatArgs args)
      : settings_(settings), format_(format), args_(args) {}

  std::string Run() {
    // A lone "%" at the end goes to Specifier, which finds no type letter and raises.
    while (pos_ < format_.size()) {
      const std::size_t percent = format_.find('%', pos_);
      if (percent == std::string_view::npos) {
        out_.append(format_.substr(pos_));
        break;
      }
      out_.append(format_.substr(pos_, percent - pos_));
      pos_ = percent + 1;
      if (Peek() == '%') {
        out_ += '%';
        ++pos_;
      } else {
        Specifier();
      }
    }
    return std::move(out_);
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + QuotedFormat(format_) +
                        "' invalid or incompatible with argument");
  }

  // Returns '\0' past the end so lookahead needs no bounds checks; '\0' matches no digit, flag or
  // type.
  char Peek() const { return pos_ < format_.size() ? format_[pos_] : '\0'; }
  bool AtValue() const { return Peek() == '*' || (Peek() >= '0' && Peek() <= '9'); }

  const TFormatArg& NextArg() {
    // An index specifier can set argIndex_ past the end; the error then comes at the first
    // argument read.
    if (argIndex_ >= args_.size()) {
      throw EConvertError("No argument for format '" + QuotedFormat(format_) + "'");
    }
    return args_[argIndex_++];
  }

  std::int64_t IntegerArg(const TFormatArg& arg) const {
    // Both Integer and Int64 serve the integer types and "*"; a real, string, char or pointer here
    // is invalid.
    if (arg.Kind() != TFormatArg::TKind::Integer && arg.Kind() != TFormatArg::TKind::Int64)
      Invalid();
    return arg.Integer();
  }

  // A run of digits or "*" (the value of the next argument).
  std::int64_t ReadValue() {
    if (Peek() == '*') {
      ++pos_;
      return IntegerArg(NextArg());
    }
    std::int64_t value = 0;
    // The bound is checked after each digit, so a long run is refused before the int64 can
    // overflow: with the limit 1048576, "%9999999d" fails at its seventh digit.
    while (Peek() >= '0' && Peek() <= '9') {
      value = value * 10 + (Peek() - '0');
      if (value > kMaxWidth)
        Invalid();
      ++pos_;
    }
    return value;
  }

  void Specifier() {
    bool leftJustify = false;
    std::int64_t width = 0;
    std::int64_t precision = -1;
    bool haveWidth = false;
    // A leading value is an index when ":" follows and a width otherwise; after a width no "-" is
    // read, so "%5-d" raises on "-" as a type.
    if (AtValue()) {
      const std::int64_t value = ReadValue();
      if (Peek() == ':') {
        ++pos_;
        if (value < 0)
          Invalid();
        // Example: with "%1:s %s" the first specifier takes args_[1] and the second args_[2].
        argIndex_ = static_cast<std::size_t>(value);
      } else {
        width = value;
        haveWidth = true;
      }
    }
    if (!haveWidth) {
      if (Peek() == '-') {
        leftJustify = true;
        ++pos_;
      }
      if (AtValue())
        width = ReadValue();
    }
    if (Peek() == '.') {
      ++pos_;
      // A "." with no digits means precision 0, and a negative "*" precision counts as none.
      precision = AtValue() ? ReadValue() : 0;
      if (precision < 0)
        precision = -1;
    }
    // A negative width from "*" passes this check and gives no padding below.
    if (width > kMaxWidth || precision > kMaxWidth)
      Invalid();
    if (pos_ >= format_.size())
      Invalid();
    // Clearing bit 0x20 upper-cases ASCII letters so type letters are case-insensitive; any byte
    // that is not a type letter in either case is rejected by Convert.
    const char type = static_cast<char>(format_[pos_++] & ~0x20);

    std::string text = Convert(type, static_cast<int>(precision));
    // Width is compared with the byte length of the text, so a multi-byte character counts more
    // than once toward it.
    if (width > static_cast<std::int64_t>(text.size())) {
      const std::size_t fill = static_cast<std::size_t>(width) - text.size();
      if (leftJustify) {
        text.append(fill, ' ');
      } else {
        text.insert(0, fill, ' ');
      }
    }
    out_ += text;
  }

  std::string Convert(char type, int precision) {
    switch (type) {
      case 'D':
      case 'U':
      case 'X':
        return IntegerText(type, NextArg(), precision);
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M':
        return RealText(type, NextArg(), precision);
      case 'P': {
        const TFormatArg& arg = NextArg();
        if (arg.Kind() != TFormatArg::TKind::Pointer)
          Invalid();
        // Pointers show in upper-case hex padded to two digits per pointer byte, 16 digits where
        // pointers are 8 bytes.
        return Digits(reinterpret_cast<std::uintptr_t>(arg.Pointer()), 16, 2 * sizeof(void*));
      }
      case 'S': {
        const TFormatArg& arg = NextArg();
        if (arg.Kind() != TFormatArg::TKind::String && arg.Kind() != TFormatArg::TKind::Char)
          Invalid();
        std::string_view text = arg.Text();
        // Precision cuts a string to that many bytes; a char argument is one byte long, so only
        // precision 0 changes it.
        if (precision >= 0 && static_cast<std::size_t>(precision) < text.size()) {
          text = text.substr(0, precision);
        }
        return std::string(text);
      }
      default:
        Invalid();
    }
  }

  // Digits come lowest first and are reversed at the end, so zero padding is appended before the
  // reversal: Digits(255, 16, 4) builds "FF", pads to "FF00" and returns "00FF". A negative
  // minDigits pads nothing.
  static std::string Digits(std::uint64_t value, unsigned base, int minDigits) {
    std::string text;
    do {
      text += "0123456789ABCDEF"[value % base];
      value /= base;
    } while (value != 0);
    if (static_cast<int>(text.size()) < minDigits)
      text.append(minDigits - text.size(), '0');
    return std::string(text.rbegin(), text.rend());
  }

  std::string IntegerText(char type, const TFormatArg& arg, int precision) const {
    const std::int64_t value = IntegerArg(arg);
    const bool is32 = arg.Kind() == TFormatArg::TKind::Integer;
    // u and x show the bits of the argument's own width, as an unsigned number.
    const std::uint64_t bits =
        is32 ? static_cast<std::uint32_t>(value) : static_cast<std::uint64_t>(value);
    if (type == 'X')
      return Digits(bits, 16, precision);
    if (type == 'U')
      return Digits(bits, 10, precision);
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return (value < 0 ? "-" : "") + Digits(magnitude, 10, precision);
  }

  std::string RealText(char type, const TFormatArg& arg, int precision) const {
    // Only Extended arguments are accepted; an integer passed to %f raises rather than converting.
    if (arg.Kind() != TFormatArg::TKind::Extended)
      Invalid();
    const long double value = arg.Real();
    const bool hasPrecision = precision >= 0;
    switch (type) {
      case 'E':
        return FloatToStrF(value, TFloatFormat::ffExponent,
                           hasPrecision ? precision : kDefaultFloatPrecision, kExponentDigits,
                           settings_);
      case 'G':
        return FloatToStrF(value, TFloatFormat::ffGeneral,
                           hasPrecision ? precision : kDefaultFloatPrecision, kExponentDigits,
                           settings_);
      case 'F':
        return FloatToStrF(value, TFloatFormat::ffFixed, kFixedPrecision,
                           hasPrecision ? precision : kDefaultDecimals, settings_);
      case 'N':
        return FloatToStrF(value, TFloatFormat::ffNumber, kFixedPrecision,
                           hasPrecision ? precision : kDefaultDecimals, settings_);
      default:
        // m takes its default decimals from the settings instead of the fixed 2.
        return FloatToStrF(value, TFloatFormat::ffCurrency, kFixedPrecision,
                           hasPrecision ? precision : settings_.CurrencyDecimals, settings_);
    }
  }

  // settings_ is held by reference and format_ and args_ are views, so a Formatter must not
  // outlive the call that built it; Format keeps it a temporary.
  const TFormatSettings& settings_;
  std::string_view format_;
  TFormatArgs args_;
  std::size_t pos_ = 0;
  std::size_t argIndex_ = 0;
  std::string out_;
};

}  // namespace

std::string Format(const TFormatSettings& settings, std::string_view format, TFormatArgs args) {
  return Formatter(settings, format, args).Run();
}

std::string Format(std::string_view format, TFormatArgs args) {
  return Format(FormatSettings(), format, args);
}

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
  // The span views the initializer list's array, which lives until the end of the full call.
  return Format(FormatSettings(), format, TFormatArgs(args.begin(), args.size()));
}

std::string SafeFormat(std::string_view format, TFormatArgs args) {
  try {
    return Format(format, args);
  } catch (const Exception& e) {
    // Any error derived from Exception becomes text; the whole format is appended here, not the
    // 31-byte cut used inside the message.
    return e.Message() + "(" + std::string(format) + ")";
  }
}

std::string SafeFormat(std::string_view format, std::initializer_list<TFormatArg> args) {
  return SafeFormat(format, TFormatArgs(args.begin(), args.size()));
}

}  // namespace base
