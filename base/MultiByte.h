// Character boundaries in texts of the system code page, where one character can take
// several bytes (two in GBK, up to four in UTF-8). Positions count from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// True when position `n` begins a character, i.e. it is not the second (or later) byte
// of a multi-byte character. Positions past the end are boundaries; position 0 is not.
bool IsCharStart(std::string_view text, std::size_t n);

// Up to `count` bytes from position `from`, never cutting a character: a `from` inside a
// character moves back to its first byte, and a character that would be cut at the end
// is left out.
std::string CopyChars(std::string_view text, std::size_t from, std::size_t count);

}  // namespace base
