// Character boundaries in texts of the system code page, where one character can take
// several bytes (two in GBK, up to four in UTF-8). Positions count from 1.
#pragma once

#include <string>
#include <string_view>

namespace base {

// True when position `n` begins a character, i.e. it is not the second (or later) byte
// of a multi-byte character. Positions past the end are boundaries; positions below 1 are not.
bool IsCharStart(std::string_view text, int n);

// Up to `count` bytes from position `from`, never cutting a character: a `from` inside a
// character moves back to its first byte, and a character that would be cut at the end
// is left out.
std::string CopyChars(std::string_view text, int from, int count);

}  // namespace base
