/*
 * Implements the text functions: trimming, byte positions from 1, sub-texts and fields, letter
 * case, money words and the wildcard walk behind Like and LikeAny. Case mapping converts to
 * UTF-16, maps each code unit in a C.UTF-8 locale and converts back, falling back to ASCII letters
 * when any step fails. LikeAny keeps the text in slot 0 and its patterns in its own vector behind
 * GetArg and SetArg, and overrides Evaluate to evaluate the text, then the patterns one by one,
 * stopping at the first match.
 */
#include "exp/FuncText.h"

#include <locale.h>

#include <cwctype>

#include "platform/AsciiCase.h"
#include "base/MultiByte.h"
#include "base/Tokens.h"
#include "exp/EvalLimits.h"
#include "exp/OrvMoney.h"
#include "platform/CodePage.h"

namespace expr {

EXP_CLASS_DEFINE(TExp_RTrim, TStrFunction)
EXP_CLASS_DEFINE(TExp_LTrim, TStrFunction)
EXP_CLASS_DEFINE(TExp_Trim, TStrFunction)
EXP_CLASS_DEFINE(TExp_Length, TExp_ToInt)
EXP_CLASS_DEFINE(TExp_ASC, TExp_Length)
EXP_CLASS_DEFINE(TExp_Pos, TP2Function)
EXP_CLASS_DEFINE(TExp_RPos, TExp_Pos)
EXP_CLASS_DEFINE(TExp_SubStrCount, TExp_Pos)
EXP_CLASS_DEFINE(TExp_SubS, TStrFunction)
EXP_CLASS_DEFINE(TExp_SubSValid, TExp_SubS)
EXP_CLASS_DEFINE(TExp_ChrS, TP2Function)
EXP_CLASS_DEFINE(TExp_Upper, TStrFunction)
EXP_CLASS_DEFINE(TExp_Lower, TStrFunction)
EXP_CLASS_DEFINE(TExp_UpLower, TStrFunction)
EXP_CLASS_DEFINE(TExp_Like, TP2Function)
EXP_CLASS_DEFINE(TExp_LikeAny, TExp_Like)
EXP_CLASS_DEFINE(TExp_RMBFormat, TP2Function)

namespace {

// NUL, tab, line feed, carriage return and space are trimmed; other control bytes stay.
bool IsTrimmed(char c) {
  return c == 0 || c == 9 || c == 10 || c == 13 || c == 32;
}

std::string_view TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsTrimmed(text[i]))
    ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsTrimmed(text[n - 1]))
    --n;
  return text.substr(0, n);
}

// Maps every character through fn in Unicode; nullopt when the text does not convert.
template <class Fn>
std::optional<std::string> MapUnicode(std::string_view text, Fn fn) {
  // The locale is created once for the program's life; if it cannot be created every call falls
  // back to ASCII.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (!utf8)
    return std::nullopt;
  std::optional<std::u16string> wide = platform::ToUtf16(text);
  if (!wide)
    return std::nullopt;
  for (char16_t& c : *wide) {
    // Surrogates stay: the letters with case all lie in the basic plane.
    if (c < 0xD800 || c > 0xDFFF)
      c = static_cast<char16_t>(fn(static_cast<wint_t>(c), utf8));
  }
  return platform::FromUtf16(*wide);
}

std::string MapAscii(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string UpperText(std::string_view text) {
  return MapUnicode(text, [](wint_t c, locale_t l) { return towupper_l(c, l); })
      .value_or(MapAscii(text, true));
}

std::string LowerText(std::string_view text) {
  return MapUnicode(text, [](wint_t c, locale_t l) { return towlower_l(c, l); })
      .value_or(MapAscii(text, false));
}

bool LikeMatch(std::string_view text, std::string_view pattern) {
  const int textLength = static_cast<int>(text.size());
  const int patternLength = static_cast<int>(pattern.size());
  // A position past the end reads as -1, which equals no byte: a missing character
  // never matches.
  auto at = [](std::string_view s, int i) -> int {
    return i >= 1 && i <= static_cast<int>(s.size()) ? static_cast<unsigned char>(s[i - 1]) : -1;
  };
  // t and p are 1-based positions in text and pattern; sp is the pattern position just after the
  // last "*" (0 before any star) and st the text position where that star's run began, kept for
  // retries.
  int t = 1, p = 1, sp = 0, st = 0;
  bool star = false;
  do {
    int c = at(pattern, p);
    if (c == '*') {
      star = true;
      ++p;
      sp = p;
      st = t;
    } else if (c == '?') {
      ++p;
      if (!star)
        ++t;
    } else if (c != -1 && at(text, t) == c) {
      ++p;
      ++t;
      star = false;
    } else if (star) {
      ++t;
      while (t <= textLength && at(text, t) != c)
        ++t;
      star = false;
    } else if (sp == 0) {
      break;
    } else {
      // Otherwise the match restarts just after the last star, with the star's run one byte longer
      // than before.
      p = sp;
      ++st;
      t = st;
      star = true;
    }
  } while (p <= patternLength && t <= textLength);
  // E.g. "ab*" on "abc": a and b match, the star sets star and moves p past the end, so t = 3 is
  // accepted by the trailing star.
  return p > patternLength && (t > textLength || star);
}

int CountSubFields(std::string_view text, std::string_view sep) {
  // With an empty separator a non-empty text has one field and the empty text none.
  if (sep.empty())
    return text.empty() ? 0 : 1;
  const int length = static_cast<int>(text.size());
  const int sepLength = static_cast<int>(sep.size());
  int count = 0;
  // Each pass counts one field and searches for the next separator just past the previous one;
  // starting at 1 - sepLength makes the first search begin at position 1, and the loop ends once
  // the found position reaches the text's length.
  for (int p = 1 - sepLength; p < length; ++count)
    p = base::PosOutsideLiterals(text, sep, p + sepLength);
  return count;
}

void TExp_RTrim::Calc() {
  SetAsString(TrimRight(GetArg(0)->AsString()));
}

void TExp_LTrim::Calc() {
  SetAsString(TrimLeft(GetArg(0)->AsString()));
}

void TExp_Trim::Calc() {
  SetAsString(TrimLeft(TrimRight(GetArg(0)->AsString())));
}

void TExp_Length::Calc() {
  SetAsInteger(static_cast<std::int32_t>(GetArg(0)->AsString().size()));
}

void TExp_ASC::Calc() {
  std::string text = GetArg(0)->AsString();
  // The byte is read unsigned, so codes run from 0 to 255.
  SetAsInteger(text.empty() ? 0 : static_cast<unsigned char>(text[0]));
}

bool TExp_Pos::CheckType() {
  SetDataType(edtInteger);
  return true;
}

void TExp_Pos::Calc() {
  std::string needle = GetArg(0)->AsString();
  std::string text = GetArg(1)->AsString();
  // An empty needle gives 0, not 1; found positions are 1-based, e.g. "c" in "abc" gives 3.
  std::size_t at = needle.empty() ? std::string::npos : text.find(needle);
  SetAsInteger(at == std::string::npos ? 0 : static_cast<std::int32_t>(at + 1));
}

void TExp_RPos::Calc() {
  // Only the first character of P1 counts.
  char c = GetArg(0)->AsChar();
  std::string text = GetArg(1)->AsString();
  std::size_t at = text.rfind(c);
  SetAsInteger(at == std::string::npos ? 0 : static_cast<std::int32_t>(at + 1));
}

void TExp_SubStrCount::Calc() {
  SetAsInteger(CountSubFields(GetArg(0)->AsString(), GetArg(1)->AsString()));
}

std::string TExp_SubS::CopyBytes(std::string_view text, int from, int count) const {
  // Positions below 1 clamp to 1, and substr stops at the text's end: "abcdef" from 5 with count
  // 10 gives "ef".
  if (from < 1)
    from = 1;
  if (count <= 0 || from > static_cast<int>(text.size()))
    return {};
  return std::string(text.substr(from - 1, count));
}

std::string TExp_SubSValid::CopyBytes(std::string_view text, int from, int count) const {
  if (from < 1)
    from = 1;
  if (count <= 0 || from > static_cast<int>(text.size()))
    return {};
  // The same bounds as CopyBytes, but the copy is made by base::CopyChars.
  return base::CopyChars(text, from, count);
}

void TExp_SubS::Calc() {
  std::string text = GetArg(0)->AsString();
  TExpression* second = GetArg(1);
  int third = GetArg(2)->AsInteger();
  // The type of P2 picks the mode; in the field mode a negative field number gives "".
  if (second->DataType() == edtInteger)
    SetAsString(CopyBytes(text, second->AsInteger(), third));
  else
    SetAsString(third < 0 ? std::string() : base::GetField(text, second->AsString(), third));
}

bool TExp_ChrS::CheckType() {
  SetDataType(edtString);
  return true;
}

void TExp_ChrS::Calc() {
  char c = GetArg(0)->AsChar();
  int count = GetArg(1)->AsInteger();
  // A count of zero or less gives the empty text without the size check.
  if (count <= 0) {
    SetAsString("");
    return;
  }
  // The size limit is checked before count bytes are allocated.
  CheckTextSize(static_cast<std::size_t>(count));
  SetAsString(std::string(static_cast<std::size_t>(count), c));
}

void TExp_Upper::Calc() {
  SetAsString(UpperText(GetArg(0)->AsString()));
}

void TExp_Lower::Calc() {
  SetAsString(LowerText(GetArg(0)->AsString()));
}

void TExp_UpLower::Calc() {
  std::string text = LowerText(GetArg(0)->AsString());
  // Only an ASCII first byte is capitalized; a first letter outside ASCII stays lower case.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  SetAsString(text);
}

bool TExp_Like::CheckType() {
  SetDataType(edtBoolean);
  return true;
}

void TExp_Like::Calc() {
  SetAsBoolean(LikeMatch(GetArg(0)->AsString(), GetArg(1)->AsString()));
}

TExpression* TExp_LikeAny::GetArg(int index) const {
  // Index 0 and below read the base slot; indices from 1 map to FPatterns[index - 1], and any
  // index past the end gives nullptr.
  if (index <= 0)
    return TExpression::GetArg(0);
  return index - 1 < static_cast<int>(FPatterns.size()) ? FPatterns[index - 1].get() : nullptr;
}

TExpressionPtr TExp_LikeAny::SetArg(int index, TExpressionPtr arg) {
  if (index <= 0)
    return TExpression::SetArg(0, std::move(arg));
  // Replacing hands the old pattern back to the caller; any index past the end appends and returns
  // nullptr.
  if (index - 1 < static_cast<int>(FPatterns.size())) {
    std::swap(FPatterns[index - 1], arg);
    return arg;
  }
  FPatterns.push_back(std::move(arg));
  return nullptr;
}

void TExp_LikeAny::Evaluate(std::int32_t stamp) {
  // A false BeginEvaluate ends the call without touching the value.
  if (!BeginEvaluate(stamp))
    return;
  TExpression* text = GetArg(0);
  text->Evaluate(stamp);
  std::string value = text->AsString();
  // With no patterns the loop does nothing and the result is false.
  bool matched = false;
  for (const TExpressionPtr& pattern : FPatterns) {
    pattern->Evaluate(stamp);
    if (LikeMatch(value, pattern->AsString())) {
      matched = true;
      break;
    }
  }
  SetAsBoolean(matched);
}

bool TExp_RMBFormat::CheckType() {
  SetDataType(edtString);
  return true;
}

void TExp_RMBFormat::Calc() {
  TExpression* amount = GetArg(0);
  std::string format = GetArg(1)->AsString();
  // Integer and real amounts go through AsReal to MoneyInWords; any other type passes its text to
  // MoneyTextInWords.
  if (amount->DataType() == edtInteger || amount->DataType() == edtReal)
    SetAsString(MoneyInWords(format, amount->AsReal()));
  else
    SetAsString(MoneyTextInWords(format, amount->AsString()));
}

}  // namespace expr
