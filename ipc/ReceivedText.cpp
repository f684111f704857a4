/*
 * Makes received text fit to show by cutting it to whole characters and blanking control bytes.
 */
#include "ipc/ReceivedText.h"

#include "platform/CodePage.h"

namespace ipc {

std::string ShownText(std::string_view text, std::size_t maxBytes) {
  std::string shown(platform::WholeCharPrefix(text, maxBytes));
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
      ch = ' ';
  return shown;
}

}  // namespace ipc
