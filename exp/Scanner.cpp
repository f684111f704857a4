/*
 * Skips and reads tokens over a TScanRange, whose At returns 0 outside the range, so loops that
 * test At alone stop at the range end as well as at a non-matching byte. Every routine treats
 * quotes alike: SkipQuoted jumps over them, so brackets, braces and comment markers inside a
 * quoted text never count. The skip functions return the position after what they skip.
 * ScanLiteral, ScanNumber and their helpers return p itself when nothing begins there, so callers
 * detect a match by comparing positions.
 */
#include "exp/Scanner.h"

namespace expr {

// p is on the opening quote, and the same character closes it. Over 'ab' starting at 1, the loop
// stops at 4 and returns 5; without a closing quote it returns Last+1.
int SkipQuoted(const TScanRange& range, int p) {
  unsigned char quote = range.At(p);
  ++p;
  while (range.In(p) && range.At(p) != quote)
    ++p;
  return range.In(p) ? p + 1 : p;
}

int SkipBraceComment(const TScanRange& range, int p) {
  // Depth starts at 0 and the brace at p raises it to 1, so every nested brace must close:
  // "{a{b}c}" returns the position after the last brace. An unclosed comment runs to Last+1.
  int depth = 0;
  while (range.In(p)) {
    unsigned char c = range.At(p);
    if (c == '\'' || c == '"') {
      p = SkipQuoted(range, p);
      continue;
    }
    ++p;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0)
        return p;
    }
  }
  return p;
}

int SkipBlanks(const TScanRange& range, int p) {
  while (range.In(p)) {
    unsigned char c = range.At(p);
    // Every control byte and the space count as blanks.
    if (c <= 32) {
      ++p;
    } else if (c == '/' && range.At(p + 1) == '/') {
      while (range.In(p) && range.At(p) != '\n')
        ++p;
      if (range.In(p))
        ++p;
    } else if (c == '{') {
      p = SkipBraceComment(range, p);
    } else {
      break;
    }
  }
  return p;
}

int MatchParen(const TScanRange& range, int open) {
  // The bracket at open raises depth to 1 first, and only the ')' that brings it back to 0 counts.
  // The result 0 can never be a 1-based position, so it marks a missing match.
  int depth = 0;
  int p = open;
  while (range.In(p)) {
    unsigned char c = range.At(p);
    if (c == '\'' || c == '"') {
      p = SkipQuoted(range, p);
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0)
        return p;
    }
    ++p;
  }
  return 0;
}

namespace {

// A character code written after '#': decimal, "$" hex or "0x" hex. Returns the position
// after it, p when no digit follows.
int ScanCharCode(const TScanRange& range, int p, unsigned& code) {
  // Hex is written "$41" or "0x41". The code is masked to 24 bits at each step, so a long digit
  // run wraps instead of overflowing.
  int base = 10;
  int q = p;
  if (range.At(q) == '$') {
    base = 16;
    ++q;
  } else if (range.At(q) == '0' && (range.At(q + 1) == 'x' || range.At(q + 1) == 'X')) {
    base = 16;
    q += 2;
  }
  int digits = q;
  code = 0;
  while (base == 16 ? IsHexDigit(range.At(q)) : IsDigit(range.At(q))) {
    unsigned char c = range.At(q++);
    // (c | 0x20) lowers an ASCII letter, so 'A' and 'a' both give 10.
    unsigned digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    code = (code * base + digit) & 0xFFFFFF;
  }
  // A prefix with no digit after it, as in "#$", counts as no code, and p is returned.
  return q == digits ? p : q;
}

// One run of a number: optional sign, then "$" or "0x" and hex digits, or decimal digits.
// Returns the position after it, p when none.
int ScanRun(const TScanRange& range, int p) {
  int q = p;
  if (range.At(q) == '+' || range.At(q) == '-')
    ++q;
  // "$" or "0x" counts as a hex prefix only when a hex digit follows; otherwise "0x" falls to the
  // decimal case and just "0" is scanned.
  if (range.At(q) == '$' && IsHexDigit(range.At(q + 1))) {
    q += 1;
    while (IsHexDigit(range.At(q)))
      ++q;
    return q;
  }
  if (range.At(q) == '0' && (range.At(q + 1) == 'x' || range.At(q + 1) == 'X') &&
      IsHexDigit(range.At(q + 2))) {
    q += 2;
    while (IsHexDigit(range.At(q)))
      ++q;
    return q;
  }
  // A sign alone returns p, so "+" or "-" is not a number.
  if (!IsDigit(range.At(q)))
    return p;
  while (IsDigit(range.At(q)))
    ++q;
  return q;
}

}  // namespace

int ScanLiteral(const TScanRange& range, int p, std::string& value) {
  // Parts written side by side form one literal: 'ab'#65^M'c' reads ab, byte 65, byte 13 and c.
  value.clear();
  while (range.In(p)) {
    unsigned char c = range.At(p);
    if (c == '\'' || c == '"') {
      ++p;
      while (range.In(p)) {
        if (range.At(p) == c) {
          // A quote followed by the same quote is one quote character inside the text: 'it''s'
          // reads it's.
          if (range.At(p + 1) != c)
            break;
          ++p;  // a doubled quote stands for one
        }
        value += static_cast<char>(range.At(p++));
      }
      // An unclosed quote ends the literal at Last+1 and keeps what was read.
      if (range.In(p))
        ++p;  // the closing quote
    } else if (c == '#') {
      unsigned code;
      int next = ScanCharCode(range, p + 1, code);
      // A '#' without digits ends the literal there and leaves the '#' to the caller.
      if (next == p + 1)
        break;
      // Only the low byte of the code is kept, so #321 gives byte 65.
      value += static_cast<char>(code & 0xFF);
      p = next;
    } else if (c == '^') {
      unsigned char letter = range.At(p + 1);
      bool upper = letter >= 'A' && letter <= 'Z', lower = letter >= 'a' && letter <= 'z';
      if (!upper && !lower && letter != '_')
        break;
      if (lower)
        letter = static_cast<unsigned char>(letter - 'a' + 'A');
      // After uppercasing, 64 is subtracted: ^A gives 1, ^Z 26 and ^_ 31.
      value += static_cast<char>((letter - 64) & 0xFF);
      p += 2;
    } else {
      break;
    }
  }
  return p;
}

// Reads one run, then a second run after '.', 'E' or 'e'. The second run may carry its own sign,
// so "1e-5" scans as one real number and "12.5" ends after the 5.
int ScanNumber(const TScanRange& range, int p, bool& real) {
  real = false;
  int end = ScanRun(range, p);
  if (end == p)
    return p;
  unsigned char c = range.At(end);
  if (c == '.' || c == 'E' || c == 'e') {
    real = true;
    end = ScanRun(range, end + 1);  // a missing run leaves the number ending at the separator
  }
  return end;
}

}  // namespace expr
