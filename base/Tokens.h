// Splitting texts into tokens and fields outside literal runs, and scanning
// numbers, character runs and literals. Positions count from 1; a position past
// the end is length + 1.
//
// A literal run is any sequence of quoted parts ('...' or "...", an unmatched quote
// running to the end), character codes ("#" and a number as ScanNumber reads it)
// and control letters ("^" and a letter or "_"). Delimiters inside a literal run do
// not count.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

namespace base {

// The position of Delim in Text at or after Start, skipping quoted parts; length + 1
// when there is none. An empty delimiter is never found.
int PosOutsideLiterals(std::string_view text, std::string_view delim, int start);

// The first position after the literal run at Pos (Pos itself when none starts there).
int SkipLiteral(std::string_view text, int pos);

// The position after the number at Start: an optional sign, then decimal digits, or
// hexadecimal digits after "$" or "0x"/"0X". Start itself when no digit follows.
int ScanNumber(std::string_view text, int start);

// The position after a decimal number with an optional fraction and exponent
// ("12", "1.5", ".5", "2e-3"); Pos itself when no digit starts there.
int ScanFloat(std::string_view text, int pos);

// A set of byte values, written as members and ranges: TCharSet("A-Za-z_").
class TCharSet {
 public:
  constexpr TCharSet() = default;
  TCharSet(std::string_view members);
  bool Contains(char c) const { return bits_.test(static_cast<unsigned char>(c)); }

 private:
  std::bitset<256> bits_;
};

// The position after a run whose first character is in First and the others in
// Rest; Pos itself when the character at Pos is not in First.
int ScanCharSet(std::string_view text, int pos, const TCharSet& first, const TCharSet& rest);

// The text before the first Delim outside literal runs, quotes kept; Text loses that
// token and the delimiter. Without a delimiter the whole text is the token.
std::string FetchToken(std::string& text, std::string_view delim);

// The number of Delim-separated fields outside literal runs; 0 for the empty text,
// and a delimiter at the very end starts no field.
int CountFields(std::string_view text, std::string_view delim);

// Field N (from 0); empty when there are fewer fields.
std::string GetField(std::string_view text, std::string_view delim, int n);

// Like GetField, and removes the field with one delimiter (the one after it, or
// before it for the last field) from Text. Text stays as it is when there is no
// field N.
std::string ExtractField(std::string& text, std::string_view delim, int n);

// With "(" at Pos: true when a matching ")" follows (literal runs skipped), Pos then
// being the position after it; otherwise false with Pos at length + 1 (or unchanged
// when Pos is not at a "(").
bool MatchParen(std::string_view text, int& pos);

// The value of the literal run at the front of Text, which loses it: quoted parts
// (a doubled quote inside stands for one), "#" codes and "^" control letters,
// concatenated. Empty, with Text unchanged, when Text does not start with one.
std::string ParseLiteral(std::string& text);

}  // namespace base
