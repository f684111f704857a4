/*
 * Converts between the program's code-page strings and QString through the platform's UTF-16
 * conversions. Characters that cannot be mapped are replaced instead of failing.
 */
#include "ui/LocalText.h"

#include "platform/CodePage.h"

namespace ui {

QString ToQString(std::string_view text) {
  const auto utf16 = platform::ToUtf16(text, platform::Unmappable::Replace);
  // If the conversion fails outright, each byte is read as one Latin-1 character, so the text
  // still shows.
  if (!utf16)
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
  return QString::fromUtf16(utf16->data(), qsizetype(utf16->size()));
}

std::string FromQString(const QString& text) {
  const std::u16string_view utf16(reinterpret_cast<const char16_t*>(text.utf16()),
                                  std::size_t(text.size()));
  // If the conversion fails outright, the result is an empty string.
  return platform::FromUtf16(utf16, platform::Unmappable::Replace).value_or(std::string());
}

}  // namespace ui
