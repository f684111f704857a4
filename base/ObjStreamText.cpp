/*
 * Converts stream text to and from UTF-8, with the system code page taken to be UTF-8. Text read
 * from a stream passes through only when it is well-formed UTF-8. Text to be written goes out
 * unchanged. Little-endian UTF-16 bytes are re-encoded as UTF-8. IsValidUtf8 serves the read path,
 * and AppendUtf8 encodes each code point for the UTF-16 path.
 */
#include "base/ObjStreamText.h"

#include <cstdint>

namespace base {
namespace {

// Until the platform's code-page layer is in, the system code page is taken to be UTF-8.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4. A continuation byte, or 0xF8 and above, gives 0 and fails.
    size_t length = c < 0x80           ? 1
                    : (c >> 5) == 0x6  ? 2
                    : (c >> 4) == 0xE  ? 3
                    : (c >> 3) == 0x1E ? 4
                                       : 0;
    // A sequence cut short by the end of the text fails, such as a lone 0xE4 as the last byte.
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// Writes CODE as one to four bytes chosen by its range; for example U+4E2D, below 0x10000, becomes
// E4 B8 AD.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

// No value marks malformed input, which keeps it apart from a valid empty text.
std::optional<std::string> StreamTextToUtf8(std::string_view text) {
  if (!IsValidUtf8(text)) {
    return std::nullopt;
  }
  return std::string(text);
}

std::string StreamTextFromUtf8(std::string_view utf8) {
  return std::string(utf8);
}

std::string StreamTextFromUtf16(std::string_view bytes) {
  std::string result;
  // Reads 16-bit units low byte first; an odd final byte is dropped, because each step needs two
  // bytes.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                               << 8;
    // A high surrogate followed by a low one combines into one code point: D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
      uint32_t low =
          static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
      if (low >= 0xDC00 && low < 0xE000) {
        AppendUtf8(result, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        // Steps over the low surrogate here; the loop's own step covers the high one.
        i += 2;
        continue;
      }
    }
    // A surrogate left without its partner becomes U+FFFD.
    AppendUtf8(result, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
  }
  return result;
}

}  // namespace base
