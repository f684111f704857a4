// The ui layer's own texts in the program's string table, so a language file can
// translate them (by their English text) like the window's other messages.
#pragma once

#include <string>

namespace ui {

enum UiTextId : unsigned {
  kTextHasBeenInstalled = 65020,  // "has been installed." (after a control's name)
};

// The text in the system code page, translated when the language component has a
// translation for it.
std::string UiText(UiTextId id);

}  // namespace ui
