// Base64 broken into lines of 76 characters, the 7-bit form of compressed packet
// bodies and of objects carried in packets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ipc {

// Characters per line, "=" fill included; a full line ends with CR LF, a shorter last
// line does not, so a text whose last line is exactly full ends with CR LF (also when
// that line ends in "=" or "=="). Empty bytes give "".
inline constexpr std::size_t kBase64LineLength = 76;

std::string EncodeBase64Lines(std::string_view bytes);

// Length of EncodeBase64Lines of `byteCount` bytes, without encoding anything.
std::size_t Base64LinesLength(std::size_t byteCount);

// Skips every character outside the alphabet and "=" (CR LF, spaces, anything), then
// decodes the rest four characters at a time. base::EReadError when what remains is
// not whole groups or a group holds "=" anywhere but at its end.
std::string DecodeBase64Lines(std::string_view text);

}  // namespace ipc
