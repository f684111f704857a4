/*
 * Scanners on 1-based positions that return the position after what they read, plus field
 * functions built on PosOutsideLiterals. The delimiter search enters SkipLiteral only at a quote,
 * while SkipLiteral, MatchParen and ParseLiteral also recognise '#' codes and '^' control letters.
 * FindField first bounds N with CountFields, then walks to it with repeated searches. GetField
 * copies that span, and ExtractField cuts it out of the text. ParseLiteral decodes the same run
 * that SkipLiteral passes over.
 */
#include "base/Tokens.h"

#include <optional>

namespace base {
namespace {

int Length(std::string_view text) {
  return static_cast<int>(text.size());
}

// The character at 1-based Pos, or NUL outside the text.
char At(std::string_view text, int pos) {
  // Positions outside the text read as NUL, so scanners can look ahead without bounds checks. A
  // NUL inside the text therefore stops them like the end does.
  return pos >= 1 && pos <= Length(text) ? text[pos - 1] : '\0';
}

bool IsQuote(char c) {
  return c == '\'' || c == '"';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsControlLetter(char c) {
  return IsAsciiLetter(c) || c == '_';
}
bool IsLiteralStart(char c) {
  return IsQuote(c) || c == '#' || c == '^';
}

int HexValue(char c) {
  if (IsDigit(c))
    return c - '0';
  // Meant for bytes IsHexDigit accepts. OR-ing 0x20 lower-cases 'A'-'F', so 'C' gives 12.
  return (c | 0x20) - 'a' + 10;
}

// The low byte of a number as ScanNumber accepts it.
char CharacterCode(std::string_view number) {
  bool negative = false;
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  unsigned base = 10;
  if (number.starts_with('$')) {
    base = 16;
    number.remove_prefix(1);
  } else if (number.starts_with("0x") || number.starts_with("0X")) {
    base = 16;
    number.remove_prefix(2);
  }
  unsigned code = 0;
  // Masking after every step keeps only the low byte, so "300" wraps to 300 & 0xFF = 44.
  for (char c : number)
    code = (code * base + HexValue(c)) & 0xFF;
  if (negative)
    code = (0 - code) & 0xFF;
  return static_cast<char>(code);
}

struct FieldSpan {
  int begin;  // 1-based position of the field's first character
  int end;    // position after it
  bool delimiterAfter;
};

std::optional<FieldSpan> FindField(std::string_view text, std::string_view delim, int n) {
  // Because N is checked against CountFields first, the loop below reaches field N before running
  // off the text.
  if (n < 0 || n >= CountFields(text, delim))
    return std::nullopt;
  const int delimLength = Length(delim);
  int begin = 1;
  for (int i = 0;; ++i) {
    const int found = PosOutsideLiterals(text, delim, begin);
    if (i == n)
      return FieldSpan{begin, found, found <= Length(text)};
    begin = found + delimLength;
  }
}

}  // namespace

int PosOutsideLiterals(std::string_view text, std::string_view delim, int start) {
  int pos = start < 1 ? 1 : start;
  while (pos <= Length(text)) {
    if (!delim.empty() && text.substr(pos - 1).starts_with(delim))
      return pos;
    // Only a quote starts a skip. SkipLiteral then also passes '#' codes and '^' letters directly
    // after the quoted part, so delimiters inside them are not found.
    pos = IsQuote(At(text, pos)) ? SkipLiteral(text, pos) : pos + 1;
  }
  return pos;
}

int SkipLiteral(std::string_view text, int pos) {
  while (pos >= 1 && pos <= Length(text)) {
    const char c = At(text, pos);
    if (IsQuote(c)) {
      const std::size_t close = text.find(c, pos);
      // find starts at 0-based pos, the byte after the opening quote. close + 2 is the 1-based
      // position after the closing quote. Example: in "'ab',x" the quote at 1 closes at index 3,
      // giving 5, the comma.
      pos = close == std::string_view::npos ? Length(text) + 1 : static_cast<int>(close) + 2;
    } else if (c == '#') {
      const int next = ScanNumber(text, pos + 1);
      // A '#' without digits ends the run, with pos left on the '#'.
      if (next <= pos + 1)
        break;
      pos = next;
    } else if (c == '^' && IsControlLetter(At(text, pos + 1))) {
      pos += 2;
    } else {
      break;
    }
  }
  return pos;
}

int ScanNumber(std::string_view text, int start) {
  int i = start;
  if (start < Length(text) && (At(text, i) == '+' || At(text, i) == '-'))
    ++i;
  bool hex = false;
  if (At(text, i) == '$') {
    hex = true;
    ++i;
  } else if (At(text, i) == '0' && (At(text, i + 1) == 'x' || At(text, i + 1) == 'X') &&
             i + 2 <= Length(text)) {
    // Only reached when a character follows "0x". A bare "0x" at the end reads as the decimal 0
    // and stops before the 'x'. "0xg" finds no hex digit and returns start.
    hex = true;
    i += 2;
  }
  auto isDigit = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
  if (!isDigit(At(text, i)))
    return start;
  while (isDigit(At(text, i)))
    ++i;
  return i;
}

int ScanFloat(std::string_view text, int pos) {
  int i = pos;
  bool digits = false;
  while (IsDigit(At(text, i))) {
    ++i;
    digits = true;
  }
  // A dot counts only with a digit on at least one side, so "5." and ".5" scan but "." alone does
  // not.
  if (At(text, i) == '.' && (digits || IsDigit(At(text, i + 1)))) {
    ++i;
    while (IsDigit(At(text, i))) {
      ++i;
      digits = true;
    }
  }
  if (!digits)
    return pos;
  // The exponent is taken only when a digit follows 'e' and its optional sign. Otherwise the scan
  // ends at the 'e', so "2e" stops at position 2.
  if (At(text, i) == 'e' || At(text, i) == 'E') {
    int j = i + 1;
    if (At(text, j) == '+' || At(text, j) == '-')
      ++j;
    if (IsDigit(At(text, j))) {
      i = j;
      while (IsDigit(At(text, i)))
        ++i;
    }
  }
  return i;
}

TCharSet::TCharSet(std::string_view members) {
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto first = static_cast<unsigned char>(members[i]);
    // A '-' forms a range only with a byte on each side, so a leading or trailing '-' is an
    // ordinary member. A reversed range such as "z-a" adds nothing.
    if (i + 2 < members.size() && members[i + 1] == '-') {
      const auto last = static_cast<unsigned char>(members[i + 2]);
      for (unsigned c = first; c <= last; ++c)
        bits_.set(c);
      i += 2;
    } else {
      bits_.set(first);
    }
  }
}

int ScanCharSet(std::string_view text, int pos, const TCharSet& first, const TCharSet& rest) {
  if (pos < 1 || pos > Length(text) || !first.Contains(At(text, pos)))
    return pos;
  int i = pos + 1;
  while (i <= Length(text) && rest.Contains(At(text, i)))
    ++i;
  return i;
}

std::string FetchToken(std::string& text, std::string_view delim) {
  const int found = PosOutsideLiterals(text, delim, 1);
  // found - 1 is the token length, the whole text when no delimiter is found. The erase clamps at
  // the text size, so a missing delimiter still empties the text.
  std::string token = text.substr(0, found - 1);
  text.erase(0, std::min(text.size(), static_cast<std::size_t>(found - 1) + delim.size()));
  return token;
}

int CountFields(std::string_view text, std::string_view delim) {
  if (text.empty())
    return 0;
  int count = 1;
  int pos = 1;
  for (;;) {
    const int found = PosOutsideLiterals(text, delim, pos);
    // pos is where the next field would begin. If that lies past the end, the delimiter was the
    // last thing in the text and adds no field. Example: "a,b," finds commas at 2 and 4, and pos 5
    // > 4 stops the count at 2.
    pos = found + Length(delim);
    if (found > Length(text) || pos > Length(text))
      return count;
    ++count;
  }
}

std::string GetField(std::string_view text, std::string_view delim, int n) {
  const auto field = FindField(text, delim, n);
  if (!field)
    return {};
  return std::string(text.substr(field->begin - 1, field->end - field->begin));
}

std::string ExtractField(std::string& text, std::string_view delim, int n) {
  const auto field = FindField(text, delim, n);
  if (!field)
    return {};
  const std::size_t begin = field->begin - 1;
  const std::size_t length = field->end - field->begin;
  std::string result = text.substr(begin, length);
  // A field followed by a delimiter goes together with that delimiter. Otherwise the delimiter
  // before the field goes with everything after it, e.g. "a,b" field 1 leaves "a". A sole field
  // empties the text.
  if (field->delimiterAfter) {
    text.erase(begin, length + delim.size());
  } else if (begin >= delim.size()) {
    text.erase(begin - delim.size());
  } else {
    text.clear();
  }
  return result;
}

bool MatchParen(std::string_view text, int& pos) {
  if (At(text, pos) != '(')
    return false;
  // depth counts parentheses from pos. Literal runs are skipped whole, so parentheses inside them
  // do not count. A '#' or '^' that starts no run is stepped over like any byte.
  int depth = 0;
  int i = pos;
  while (i <= Length(text)) {
    const char c = At(text, i);
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) {
        pos = i + 1;
        return true;
      }
    } else if (IsLiteralStart(c)) {
      const int next = SkipLiteral(text, i);
      if (next > i) {
        i = next;
        continue;
      }
    }
    ++i;
  }
  pos = Length(text) + 1;
  return false;
}

std::string ParseLiteral(std::string& text) {
  std::string value;
  int pos = 1;
  while (pos <= Length(text)) {
    const char c = At(text, pos);
    if (IsQuote(c)) {
      // Consecutive quoted parts with the same quote are one part with the quote
      // doubled inside.
      do {
        const std::size_t close = text.find(c, pos);
        if (close == std::string::npos) {
          // An unmatched quote takes the rest of the text as its value.
          value.append(text, pos);
          pos = Length(text) + 1;
          break;
        }
        value.append(text, pos, close - pos);
        pos = static_cast<int>(close) + 2;
        // The same quote right after the closing one is a doubled quote: one copy is added and the
        // next part continues. Example: 'it''s' gives it's.
        if (At(text, pos) == c)
          value += c;
      } while (At(text, pos) == c);
    } else if (c == '#') {
      const int next = ScanNumber(text, pos + 1);
      if (next <= pos + 1)
        break;
      value += CharacterCode(std::string_view(text).substr(pos, next - pos - 1));
      pos = next;
    } else if (c == '^' && IsControlLetter(At(text, pos + 1))) {
      const char letter = At(text, pos + 1);
      // Letters are upper-cased and reduced by 64, so "^M" and "^m" both give 13, while "^_" gives
      // 95 - 64 = 31.
      value += static_cast<char>((IsAsciiLetter(letter) ? (letter & ~0x20) : letter) - 64);
      pos += 2;
    } else {
      break;
    }
  }
  // pos - 1 bytes were consumed. When no run starts the text, pos is still 1 and nothing is
  // erased.
  text.erase(0, pos - 1);
  return value;
}

}  // namespace base
