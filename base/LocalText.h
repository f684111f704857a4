// The program's own texts (month and day names, messages, captions) are written in the
// source as UTF-8, but every string the program handles is in the system code page: a
// text is converted once where it enters, like any other.
#pragma once

#include <string>
#include <string_view>

namespace base {

// `utf8` in the system code page; a character the code page lacks becomes "?".
std::string LocalText(std::string_view utf8);

}  // namespace base
