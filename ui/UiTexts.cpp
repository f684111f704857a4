#include "ui/UiTexts.h"

#include "platform/user32/StringTable.h"

namespace ui {

namespace {

constexpr platform::StringResource kTable[] = {
    {kTextHasBeenInstalled, "has been installed."},
};

// Registered in the module this code is linked into, where the language component's
// translations replace them.
const platform::StringTableRegistration kTexts(platform::ThisModule(), kTable);

}  // namespace

std::string UiText(UiTextId id) {
  return platform::LoadResString(id);
}

}  // namespace ui
