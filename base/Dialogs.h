// Message boxes, input boxes and the beep, behind one interface. Without a user
// interface (tests, the command-line client) the headless default answers: a message
// box gives its default button and writes the text to standard error, an input box is
// cancelled, the beep is silent. The Qt application installs real dialogs at start-up.
//
// The functions may be called from any thread; off the main thread they hand the call
// over to it (see Synchronize.h).
#pragma once

#include <memory>
#include <string>

namespace base {

// Buttons, icons and default button of a message box, as the Windows flags.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned MB_ICONERROR = MB_ICONHAND;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;
// The sound of MessageBeep that is no icon's sound.
constexpr unsigned MB_SIMPLEBEEP = 0xFFFFFFFF;

// The button a message box was closed with.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a user interface implements; every call arrives on the main thread.
class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  // Returns the ID... answer of the button chosen.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
  // Shows value for editing; true and the edited value when confirmed, false and value
  // unchanged when cancelled.
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // type is an MB_ICON... sound, MB_OK or MB_SIMPLEBEEP.
  virtual void MessageBeep(unsigned type) = 0;
};

// The answer of the default button of a flags value: the button MB_DEFBUTTON... names,
// or the first one when there is no such button; IDOK for an unknown button set.
int DefaultButton(unsigned flags);

// Installs the dialogs every call below uses; nullptr restores the headless default.
// Returns the previous provider, or nullptr when that was the default. Main thread.
std::unique_ptr<DialogProvider> SetDialogProvider(std::unique_ptr<DialogProvider> provider);

int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The text entered, or defaultValue when cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue);
void MessageBeep(unsigned type = MB_OK);
void Beep();

}  // namespace base
