// Small text helpers on byte strings in the system code page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// A when Cond holds, else B.
std::string IifStr(bool cond, std::string_view a, std::string_view b);

// Copies Source into Dest, a buffer of DestSize bytes, and terminates it with NUL;
// a longer Source is cut to DestSize - 1 bytes. A null Source gives the empty text;
// DestSize 0 writes nothing. Returns Dest.
char* SafeStrCopy(char* dest, std::size_t destSize, const char* source);

// Text without its leading, respectively trailing, NUL, TAB, LF, CR and space bytes.
std::string TrimLeftEx(std::string_view text);
std::string TrimRightEx(std::string_view text);

// The text in lower case with its first character in upper case (ASCII letters
// only, so double-byte characters stay intact).
std::string CapitalizeText(std::string_view text);

// Case-sensitive byte-wise match of the whole text: "*" matches any run, "?" any one
// byte.
bool MatchWildcard(std::string_view text, std::string_view pattern);

// True when Patterns is empty or Text matches one of the patterns separated by Sep.
bool MatchAnyWildcard(std::string_view text, std::string_view patterns, char sep);

}  // namespace base
