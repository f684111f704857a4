/*
 * Shows error and confirmation boxes, each after a system beep; Confirm is true only when
 * ConfirmBox returns IDOK.
 */
#include "base/Prompts.h"

#include "base/Dialogs.h"
#include "base/LocalText.h"

namespace base {

int ErrorBox(const std::string& caption, const std::string& text) {
  MessageBeep(MB_ICONASTERISK);
  return MessageBox(text, caption, MB_ICONSTOP | MB_OK);
}

int ConfirmBox(const std::string& text) {
  MessageBeep(MB_ICONQUESTION);
  return MessageBox(text, LocalText("确认"), MB_OKCANCEL);
}

bool Confirm(const std::string& text) {
  return ConfirmBox(text + "?") == IDOK;
}

}  // namespace base
