// Cuts arbitrary bytes to whole characters: the first byte picks the code page, the second
// the limit. The cut must be a start of the text, within the limit, end on a character
// boundary found from the front, and leave out no whole character that would still fit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  static const char* const kCodePages[] = {"UTF-8", "GBK", "GB18030", "ISO-8859-1"};
  platform::SetSystemCodePage(kCodePages[data[0] % 4]);
  const std::size_t limit = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string_view cut = platform::WholeCharPrefix(text, limit);
  if (cut.data() != text.data() || cut.size() > text.size())
    std::abort();
  if (text.size() <= limit) {
    if (cut.size() != text.size())
      std::abort();
    return 0;
  }
  std::size_t boundary = 0;
  while (boundary < cut.size())
    boundary += platform::CharByteCount(text, boundary);
  if (boundary != cut.size() || cut.size() > limit ||
      cut.size() + platform::CharByteCount(text, cut.size()) <= limit)
    std::abort();
  return 0;
}
