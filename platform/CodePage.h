// The system code page: the 8-bit charset every std::string of the program is in. It
// comes from the locale (LC_ALL / LC_CTYPE / LANG), UTF-8 when the locale is unset or is
// the plain C locale; tests switch it with SetSystemCodePage. Safe to read from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Iconv.h"

namespace platform {

// The current code page as iconv names it, for instance "UTF-8" or "GBK".
std::string SystemCodePage();

// Makes `name` the process's code page; an empty name goes back to the locale's. False,
// with nothing changed, when iconv does not know the name.
bool SetSystemCodePage(std::string_view name);

// Byte count of the character that starts at text[index] under the current code page:
// GBK and GB2312 pair a lead byte 0x81-0xFE with a trail byte 0x40-0xFE (not 0x7F),
// GB18030 adds four-byte sequences, UTF-8 follows its sequence rules, other code pages
// are single-byte. A byte that does not begin a complete character counts as 1.
std::size_t CharByteCount(std::string_view text, std::size_t index);

// The longest start of `text` that fits into `limit` bytes and ends where a character
// ends (by CharByteCount's rule), so no multi-byte character is ever cut in half. Looks at
// no byte beyond limit + 3, so the cost does not grow with the text's length.
std::string_view WholeCharPrefix(std::string_view text, std::size_t limit);

// The start of a UTF-16 text that is enough to cut its conversion to `limit` bytes: every
// character takes at least one byte in a code page and at most two UTF-16 units, so the
// first 2 * (limit + 1) units (a surrogate pair kept whole) convert to more than `limit`
// bytes, or are the whole text. Converting that start and cutting it with WholeCharPrefix
// gives what cutting the whole conversion would.
std::u16string_view Utf16PrefixFor(std::u16string_view text, std::size_t limit);

// Conversions between the system code page and Unicode. nullopt when the input is not
// valid in its charset, or holds a character the target lacks and the policy is Fail.
std::optional<std::string> ToUtf8(std::string_view text, Unmappable policy = Unmappable::Fail);
std::optional<std::string> FromUtf8(std::string_view utf8, Unmappable policy = Unmappable::Fail);
std::optional<std::u16string> ToUtf16(std::string_view text, Unmappable policy = Unmappable::Fail);
std::optional<std::string> FromUtf16(std::u16string_view utf16,
                                     Unmappable policy = Unmappable::Fail);

// Conversions between the Unicode forms, independent of the code page.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8,
                                          Unmappable policy = Unmappable::Fail);
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16,
                                       Unmappable policy = Unmappable::Fail);

}  // namespace platform
