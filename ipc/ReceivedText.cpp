#include "ipc/ReceivedText.h"

#include "platform/CodePage.h"

namespace ipc {

std::string ShownText(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + platform::CharByteCount(text, end);
    if (next > maxBytes)
      break;
    end = next;
  }
  std::string shown(text.substr(0, end));
  for (char& ch : shown)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
      ch = ' ';
  return shown;
}

}  // namespace ipc
