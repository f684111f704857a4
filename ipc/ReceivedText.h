// Texts that arrived on the bus, made fit to show, print or log. Anyone on the LAN can
// send any bytes in any length: a "computer name" of megabytes, or control characters
// that break a log line or steer a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ipc {

// Computer names are DNS labels or NetBIOS names: never longer than this.
inline constexpr std::size_t kMaxComputerNameBytes = 63;
// Status and error texts of a line are a sentence or two.
inline constexpr std::size_t kMaxShownTextBytes = 512;

// text with every control character (C0 and DEL) replaced by a space, cut to whole
// characters of the system code page within maxBytes. Looks at no more than maxBytes
// and a character of text.
std::string ShownText(std::string_view text, std::size_t maxBytes);

}  // namespace ipc
