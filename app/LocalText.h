// Texts between the program's strings (system code page) and Qt's.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace app {

// Bytes that are not valid in the code page show as replacement characters.
QString ToQString(std::string_view text);
// Characters the code page lacks become "?".
std::string FromQString(const QString& text);

}  // namespace app
