/*
 * Routes the dialog calls to the installed DialogProvider, or to a headless fallback when none is
 * installed. Each call goes through Synchronize so that the provider runs on the main thread.
 * Installed holds the owned provider, and Current picks either it or a function-local
 * HeadlessDialogs. The headless message box answers with DefaultButton, which decodes the button
 * set and the default-button bits of the flags.
 */
#include "base/Dialogs.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "base/Synchronize.h"

namespace base {

namespace {

class HeadlessDialogs : public DialogProvider {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    // Nobody sees a box here; the text still reaches whoever reads the program's errors.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultButton(flags);
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  void MessageBeep(unsigned) override {}
};

std::unique_ptr<DialogProvider>& Installed() {
  static std::unique_ptr<DialogProvider> provider;
  return provider;
}

DialogProvider& Current() {
  static HeadlessDialogs headless;
  DialogProvider* installed = Installed().get();
  return installed ? *installed : headless;
}

// Dialogs belong to the main thread; Synchronize runs fn at once when already there.
template <typename Fn>
auto OnMainThread(Fn fn) {
  // The lambda writes result by reference, and result is read after Synchronize returns, so this
  // depends on Synchronize having run fn by then.
  decltype(fn()) result{};
  Synchronize([&] { result = fn(); });
  return result;
}

}  // namespace

int DefaultButton(unsigned flags) {
  // The buttons of each MB_... type in order; 0 where there is no button.
  static constexpr int kButtons[][3] = {
      {IDOK, 0, 0},
      {IDOK, IDCANCEL, 0},
      {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO, 0},
      {IDRETRY, IDCANCEL, 0},
  };
  unsigned type = flags & MB_TYPEMASK;
  // MB_DEFBUTTON2 (0x100) gives 1. MB_YESNO | MB_DEFBUTTON2 = 0x104 gives type 4, index 1 and
  // IDNO; MB_OK | MB_DEFBUTTON3 names the empty third slot and falls back to IDOK.
  unsigned index = (flags & MB_DEFMASK) >> 8;
  // Types 6 to 15 have no row and answer IDOK.
  if (type >= std::size(kButtons))
    return IDOK;
  if (index >= 3 || kButtons[type][index] == 0)
    index = 0;
  return kButtons[type][index];
}

std::unique_ptr<DialogProvider> SetDialogProvider(std::unique_ptr<DialogProvider> provider) {
  // After the swap, provider holds the old one, so the caller receives it and owns it; an empty
  // pointer means the headless default was in use.
  std::swap(Installed(), provider);
  return provider;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return OnMainThread([&] { return Current().MessageBox(text, caption, flags); });
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return OnMainThread([&] { return Current().InputQuery(caption, prompt, value); });
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue) {
  std::string value = defaultValue;
  if (!InputQuery(caption, prompt, value))
    return defaultValue;
  return value;
}

void MessageBeep(unsigned type) {
  // MessageBeep has no result, so it calls Synchronize directly instead of going through
  // OnMainThread.
  Synchronize([&] { Current().MessageBeep(type); });
}

void Beep() {
  MessageBeep(MB_SIMPLEBEEP);
}

}  // namespace base
