#include "base/LocalText.h"

#include "platform/CodePage.h"

namespace base {

std::string LocalText(std::string_view utf8) {
  // Replace never fails on valid UTF-8, and the texts are literals of this program.
  return platform::FromUtf8(utf8, platform::Unmappable::Replace).value_or(std::string(utf8));
}

}  // namespace base
