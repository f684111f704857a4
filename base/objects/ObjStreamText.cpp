#include "base/objects/ObjStreamText.h"

#include "platform/CodePage.h"

namespace base {

std::optional<std::string> StreamTextToUtf8(std::string_view text) {
  return platform::ToUtf8(text);
}

// A character the code page lacks becomes the replacement character rather than losing
// the whole text; bytes that are not UTF-8 at all are kept as they are.
std::string StreamTextFromUtf8(std::string_view utf8) {
  std::optional<std::string> text = platform::FromUtf8(utf8, platform::Unmappable::Replace);
  return text ? *text : std::string(utf8);
}

std::string StreamTextFromUtf16(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  std::optional<std::string> text = platform::FromUtf16(units, platform::Unmappable::Replace);
  return text ? *text : std::string();
}

}  // namespace base
