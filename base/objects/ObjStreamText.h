// Code-page conversions of string values in object streams. Texts are 8-bit in the
// system code page; a stream carries non-ASCII text as UTF-8 (tag 0x14) so copies with
// different code pages understand each other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The UTF-8 form of a system code page text, or nothing when the text does not convert
// (bytes that are not text in the code page: the writer then stores them as they are).
std::optional<std::string> StreamTextToUtf8(std::string_view text);
// UTF-8 or UTF-16 (little-endian bytes) from a stream, in the system code page.
std::string StreamTextFromUtf8(std::string_view utf8);
std::string StreamTextFromUtf16(std::string_view utf16Bytes);

}  // namespace base
