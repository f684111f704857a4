// The library's prompt routines, shown through the dialog interface (Dialogs.h): a
// headless program gets each box's default answer.
#pragma once

#include <string>

namespace base {

// Beeps the asterisk sound, then shows the text with a stop icon and an OK button.
int ErrorBox(const std::string& caption, const std::string& text);
// Beeps the question sound, then shows the text captioned "确认" with OK and Cancel.
int ConfirmBox(const std::string& text);
// True when ConfirmBox of the text followed by "?" is answered with OK.
bool Confirm(const std::string& text);

}  // namespace base
