#include "base/MultiByte.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace base {

namespace {

// The first position of the character that holds position `n` (1 <= n <= size). The
// scan starts at the text's beginning, because a trail byte can look like a lead byte.
std::size_t CharStartAtOrBefore(std::string_view text, std::size_t n) {
  std::size_t start = 1;
  while (true) {
    const std::size_t next = start + platform::CharByteCount(text, start - 1);
    if (next > n)
      return start;
    start = next;
  }
}

}  // namespace

bool IsCharStart(std::string_view text, std::size_t n) {
  if (n == 0)
    return false;
  if (n > text.size())
    return true;
  return CharStartAtOrBefore(text, n) == n;
}

std::string CopyChars(std::string_view text, std::size_t from, std::size_t count) {
  from = std::max<std::size_t>(from, 1);
  if (from > text.size() || count == 0)
    return {};
  from = CharStartAtOrBefore(text, from);
  std::size_t end = from + std::min(count, text.size() + 1 - from);  // first position not copied
  if (end <= text.size())
    end = CharStartAtOrBefore(text, end);
  return std::string(text.substr(from - 1, end - from));
}

}  // namespace base
