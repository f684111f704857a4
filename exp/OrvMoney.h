// Amounts of money as text, as Chinese bank forms and cheques write them: plain digits in
// one of four character styles, every digit followed by its unit, or the amount read out
// with units and collapsed zeros (壹仟零壹万圆整). A small format language selects the form.
//
// Format codes (a code may be followed by a quoted text and an integer, in this order):
//   #[text][n][.[m]]   zero text for padding, width n, m decimals (default 2)
//   $[text]            currency text, "￥" when absent
//   &[&][text][.[text]] a unit after every digit; "&&" reads the amount out; a text
//                      replaces every unit word ('' switches units off); ".": the point
//                      is the unit of the ones digit, with its own text
//   ,[n][text]         group separator text (",") every n digits (3)
//   @[n]               character style 0..3 (0: 0-9, 1: full-width, 2: 〇一二, 3: 零壹贰)
//   ^[n]               print only the digit at position n (0 the ones, -1 the tenths, ...)
//   ~[text]            text for a whole amount, "整" when absent
// Everything else is literal text: the first run goes before the amount, later runs after
// it; quoted parts of literal runs are copied whole, quotes included.
//
// Texts are in the system code page, the program's own words included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace expr {

class TRenMinBi {
 public:
  // A formatter for format, holding amount.
  TRenMinBi(std::string_view format, long double amount);

  // Parses format into the fields, which start from their defaults.
  void SetFormat(std::string_view format);
  // The amount in fixed notation with Decimals decimals, right-aligned in Width.
  void SetAmount(long double amount);
  // A digit text, cut or padded to Decimals decimals (no rounding), right-aligned in Width.
  void SetAmountText(std::string_view digits);
  // The amount in words, placed into the literal text of the format. A format whose
  // literal text holds "%" raises base::EConvertError from Format unless it forms a
  // valid format specifier ("%%").
  std::string AmountInWords() const;

  int Style() const { return FStyle; }
  int Width() const { return FWidth; }
  int Decimals() const { return FDecimals; }
  int GroupSize() const { return FGroupSize; }
  bool UnitMode() const { return FUnitMode; }
  bool ReadingMode() const { return FReadingMode; }
  bool PointAsUnit() const { return FPointAsUnit; }
  bool DigitSelect() const { return FDigitSelect; }
  int DigitPosition() const { return FDigitPosition; }
  const std::string& Template() const { return FTemplate; }
  const std::string& AmountText() const { return FAmountText; }

  // Bounds that keep a format text from sizing allocations: padding width and decimals
  // are clamped to them.
  static constexpr int kMaxWidth = 255;
  static constexpr int kMaxDecimals = 64;

 private:
  friend class TMoneyWords;

  void SetDefaults();
  void ParseCode(char code, std::string_view format, std::size_t& i);
  std::string BuildPattern(bool& readingMode) const;

  int FStyle = 0;
  std::optional<std::string> FCurrencyText;
  std::optional<std::string> FWholeText;
  std::string FZeroText;
  int FWidth = 1;
  int FDecimals = 2;
  int FGroupSize = 3;
  std::optional<std::string> FGroupText;
  bool FUnitMode = false;
  bool FReadingMode = false;
  std::optional<std::string> FUnitText;
  bool FPointAsUnit = true;
  std::string FPointText;
  bool FDigitSelect = false;
  int FDigitPosition = 0;
  std::string FTemplate = "%s";
  std::string FAmountText;
};

// One formatter's whole life, as "RMB" and "MoneyStr" use it.
std::string MoneyInWords(std::string_view format, long double amount);
std::string MoneyTextInWords(std::string_view format, std::string_view digits);

}  // namespace expr
