// The amount text becomes a pattern (the amount's characters with unit markers, group
// marks, currency, point and whole marks), which the word generator walks from the right,
// the ones digit being position 0, tenths -1 and so on.
#include <algorithm>
#include <vector>

#include "base/Format.h"
#include "exp/MoneyStyles.h"
#include "exp/OrvMoney.h"

namespace expr {
namespace {

bool IsSign(char c) {
  return c == '+' || c == '-';
}

bool IsDigitOrSign(char c) {
  return (c >= '0' && c <= '9') || IsSign(c);
}

// True when the text left of a group boundary is only a sign (with its padding and unit
// marker): "-,123" would separate the sign from its number.
bool OnlySign(std::string_view left) {
  int signs = 0;
  for (char c : left) {
    if (IsSign(c))
      ++signs;
    else if (c != ' ' && c != '&' && c != '.')
      return false;
  }
  return signs == 1;
}

std::string MarkEach(std::string_view text) {
  std::string marked;
  marked.reserve(text.size() * 2);
  for (char c : text) {
    marked += c;
    marked += '&';
  }
  return marked;
}

// Unit index of a position: the small units up to 万, then the cycle of 十, 百, 千 with
// 万, 亿, 万 and 兆 at every fourth position.
int UnitIndex(int k) {
  if (k <= 4)
    return k;
  switch (k % 16) {
    case 0:
      return 6;
    case 4:
    case 12:
      return 4;
    case 8:
      return 5;
    default:
      return k % 4;
  }
}

}  // namespace

// One walk of the word generator over a pattern.
class TMoneyWords {
 public:
  TMoneyWords(const TRenMinBi& money, bool readingMode)
      : FMoney(money),
        FStyle(MoneyStyle(money.FStyle)),
        FReading(readingMode),
        FZero(MoneyWord("零")) {
    if (money.FDigitSelect) {
      FLow = FHigh = money.FDigitPosition;
    } else {
      FLow = -(money.FDecimals + 1);
      FHigh = 255;
    }
    FK = -money.FDecimals;
  }

  std::string Run(std::string_view pattern) {
    for (std::size_t i = pattern.size(); i-- > 0;) {
      char left = i > 0 ? pattern[i - 1] : '\0';
      char right = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
      Step(pattern[i], left, right);
    }
    std::string words;
    for (auto piece = FPieces.rbegin(); piece != FPieces.rend(); ++piece)
      words += *piece;
    return words;
  }

 private:
  void Step(char c, char left, char right) {
    const TRenMinBi& m = FMoney;
    switch (c) {
      case ' ':
        Put(m.FZeroText, FK);
        ++FK;
        return;
      case '$':
        Put(m.FCurrencyText.value_or("$"), FK);
        return;
      case ',': {
        const std::string& group = m.FGroupText ? *m.FGroupText : FStyle.Comma;
        Put(group == "," ? FStyle.Comma : group, FK);
        return;
      }
      case '~':
        Put(m.FWholeText.value_or("~"), FK - 1);
        return;
      case '.':
        if (FReading && (FZeroRun || left == '0')) {
          FPointWord = m.FPointText;
          PushUnit(0);
        } else {
          Put(m.FPointText, FK);
        }
        return;
      case '&':
        if (m.FUnitText) {
          Put(*m.FUnitText, FK);
        } else if (FK >= -3) {
          if (FReading && (FZeroRun || left == '0'))
            PushUnit(UnitIndex(FK));
          else
            Put(UnitWord(UnitIndex(FK)), FK);
        }
        return;
      case '/':
        Put(FStyle.Slash, FK);
        return;
    }
    if (!IsDigitOrSign(c)) {
      Put(std::string(1, c), FK);
      return;
    }
    if (!FReading || (FK < 0 && right != '&')) {
      Put(StyleChar(c), FK);
    } else if (c != '0') {
      if (FZeroRun) {
        FlushUnits();
        FZeroRun = false;
      }
      Put(StyleChar(c), FK);
    } else {
      if (!FZeroRun && FK != 0)
        Put(FZero, FK);
      FZeroRun = true;
    }
    ++FK;
  }

  const std::string& StyleChar(char c) const {
    if (c == '+')
      return FStyle.Plus;
    if (c == '-')
      return FStyle.Minus;
    return FStyle.Digits[c - '0'];
  }

  const std::string& UnitWord(int unit) const {
    if (unit == 0 && FPointWord)
      return *FPointWord;
    return FStyle.Units[unit + 3];
  }

  // Units of zero digits wait on the stack; a larger unit replaces the smaller ones, but
  // the ones unit (元) stays, so 万 and 元 survive a run of zeros.
  void PushUnit(int unit) {
    while (!FUnits.empty() && FUnits.back() != 0 && FUnits.back() <= unit)
      FUnits.pop_back();
    FUnits.push_back(unit);
  }

  void FlushUnits() {
    std::string words;
    for (auto unit = FUnits.rbegin(); unit != FUnits.rend(); ++unit)
      words += UnitWord(*unit);
    FUnits.clear();
    Put(words, FK);
  }

  void Put(const std::string& piece, int at) {
    if (at >= FLow && at <= FHigh)
      FPieces.push_back(piece);
  }

  const TRenMinBi& FMoney;
  const TMoneyStyle& FStyle;
  bool FReading;
  std::string FZero;
  int FLow = 0;
  int FHigh = 0;
  int FK = 0;
  // Trailing zeros print nothing: the walk begins inside a run of zeros.
  bool FZeroRun = true;
  std::vector<int> FUnits;
  std::optional<std::string> FPointWord;
  // The output, last piece first.
  std::vector<std::string> FPieces;
};

std::string TRenMinBi::BuildPattern(bool& readingMode) const {
  std::size_t point = FAmountText.find('.');
  std::string whole = FAmountText.substr(0, point);
  std::string decimals;
  if (point != std::string::npos)
    decimals = FAmountText.substr(point + 1, FDecimals);

  if (FUnitMode) {
    whole = MarkEach(whole);
    if (FPointAsUnit && !whole.empty())
      whole.back() = '.';
    if (!FPointAsUnit)
      decimals = MarkEach(decimals);
  }
  if (FGroupText && FGroupSize > 0) {
    std::size_t step = static_cast<std::size_t>(FGroupSize) * (FUnitMode ? 2 : 1);
    for (std::size_t cut = whole.size() > step ? whole.size() - step : 0; cut > 0;
         cut = cut > step ? cut - step : 0) {
      if (!OnlySign(std::string_view(whole).substr(0, cut)))
        whole.insert(cut, 1, ',');
    }
  }
  if (FPointAsUnit && !FUnitMode)
    whole += '.';
  if (FCurrencyText)
    whole.insert(0, 1, '$');

  readingMode = FReadingMode && FUnitMode && !FUnitText;
  if (FWholeText && (decimals.empty() || (!FAmountText.empty() && FAmountText.back() == '0')))
    decimals += '~';
  return whole + decimals;
}

std::string TRenMinBi::AmountInWords() const {
  bool readingMode = false;
  std::string pattern = BuildPattern(readingMode);
  std::string words = TMoneyWords(*this, readingMode).Run(pattern);
  return base::Format(FTemplate, {words});
}

}  // namespace expr
