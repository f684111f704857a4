// The lexical layer of the translator: blanks and comments, quoted literals, numbers and
// bracket matching over a range of the source text. Positions count from 1 as in the
// translator; nothing here reads outside the range.
#pragma once

#include <string>
#include <string_view>

namespace expr {

struct TScanRange {
  std::string_view Text;
  // Last position of the range, inclusive; never past the end of Text.
  int Last;

  TScanRange(std::string_view text, int last)
      : Text(text),
        Last(last < static_cast<int>(text.size()) ? last : static_cast<int>(text.size())) {}
  bool In(int p) const { return p >= 1 && p <= Last; }
  // The byte at p, 0 outside the range.
  unsigned char At(int p) const { return In(p) ? static_cast<unsigned char>(Text[p - 1]) : 0; }
};

// Past bytes 0..32, "//" line comments and nested brace comments.
int SkipBlanks(const TScanRange& range, int p);
// Past the quoted text starting at p; an unclosed quote runs to the end of the range.
int SkipQuoted(const TScanRange& range, int p);
// Past the brace comment opening at p (nesting, quotes inside skipped whole).
int SkipBraceComment(const TScanRange& range, int p);
// Position of the bracket closing the one at open, 0 when it has none in the range.
int MatchParen(const TScanRange& range, int open);
// Reads the literal at p ('text', "text", #n and ^L parts written together) into value;
// returns the position after it, p itself when no complete part begins there.
int ScanLiteral(const TScanRange& range, int p, std::string& value);
// Returns the position after the number at p, p itself when no number begins there;
// real is set when it holds ".", "E" or "e".
int ScanNumber(const TScanRange& range, int p, bool& real);

inline bool IsDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}
inline bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace expr
