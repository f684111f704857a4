// Texts between the program's strings (system code page) and Qt's. The one way to cross
// that line: Qt's own 8-bit conversions assume UTF-8 whatever the code page.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

// Bytes that are not valid in the code page show as replacement characters.
QString ToQString(std::string_view text);
// Characters the code page lacks become "?".
std::string FromQString(const QString& text);

}  // namespace ui
