// The scrambled form of a text kept in a stream (field kind 5): a random key byte k and
// its complement, then, in a random order, each position as two upper-case hex digits
// followed by the character there. Texts of up to 255 characters.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline constexpr size_t kMaxScrambledLength = 255;

// EWriteError for a text longer than kMaxScrambledLength. The empty text stays empty
// (a bare key would read back as two characters).
std::string ScrambleText(std::string_view text);
// Unscrambles a text that starts with a key and its complement and whose triples name
// every position once; any other text is returned as it is.
std::string UnscrambleText(std::string_view text);

}  // namespace base
