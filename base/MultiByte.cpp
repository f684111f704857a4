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

bool IsCharStart(std::string_view text, int n) {
  if (n < 1)
    return false;
  const auto position = static_cast<std::size_t>(n);
  return position > text.size() || CharStartAtOrBefore(text, position) == position;
}

std::string CopyChars(std::string_view text, int from, int count) {
  const auto first = static_cast<std::size_t>(std::max(from, 1));
  if (first > text.size() || count <= 0)
    return {};
  const std::size_t start = CharStartAtOrBefore(text, first);
  // From a character's start on, boundaries are found without going back to the front.
  return std::string(
      platform::WholeCharPrefix(text.substr(start - 1), static_cast<std::size_t>(count)));
}

}  // namespace base
