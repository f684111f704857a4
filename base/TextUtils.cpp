/*
 * Byte-wise text helpers that take string_views and return new strings or plain results. Case
 * changes go through the platform's ASCII case functions. The wildcard functions match the whole
 * text, and MatchAnyWildcard tries each separated pattern with MatchWildcard.
 */
#include "base/TextUtils.h"

#include <algorithm>
#include <cstring>

#include "platform/AsciiCase.h"

namespace base {
namespace {

bool IsBlank(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

std::string IifStr(bool cond, std::string_view a, std::string_view b) {
  return std::string(cond ? a : b);
}

char* SafeStrCopy(char* dest, std::size_t destSize, const char* source) {
  if (dest == nullptr || destSize == 0)
    return dest;
  // strnlen reads at most destSize - 1 bytes, so the terminator written below always fits. memmove
  // tolerates dest and source overlapping.
  const std::size_t length = source == nullptr ? 0 : strnlen(source, destSize - 1);
  if (length > 0)
    std::memmove(dest, source, length);
  dest[length] = '\0';
  return dest;
}

std::string TrimLeftEx(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  return std::string(first, text.end());
}

std::string TrimRightEx(std::string_view text) {
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank);
  // last.base() points just past the last non-blank byte. For an all-blank or empty text it equals
  // begin, giving the empty string.
  return std::string(text.begin(), last.base());
}

std::string CapitalizeText(std::string_view text) {
  std::string result = platform::LowerAscii(text);
  if (!result.empty())
    result[0] = platform::UpperAscii(result[0]);
  return result;
}

bool MatchWildcard(std::string_view text, std::string_view pattern) {
  // Greedy walk that returns to the last "*" on a mismatch: linear in practice and
  // never worse than text length times pattern length.
  std::size_t t = 0;
  std::size_t p = 0;
  // starPattern stays npos until a '*' is seen, and starText is where that star's run currently
  // ends. On a mismatch the star absorbs one more byte and the pattern restarts after it. Example:
  // for text "abc" and pattern "*c", the 'c' fails against 'a' and then 'b', and finally matches
  // at t = 2.
  std::size_t starPattern = std::string_view::npos;
  std::size_t starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starText = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  // Stars left over may match the empty rest of the text.
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

bool MatchAnyWildcard(std::string_view text, std::string_view patterns, char sep) {
  if (patterns.empty())
    return true;
  for (;;) {
    // substr(0, npos) makes the last pattern run to the end. An empty segment between separators
    // matches only the empty text.
    const std::size_t end = patterns.find(sep);
    if (MatchWildcard(text, patterns.substr(0, end)))
      return true;
    if (end == std::string_view::npos)
      return false;
    patterns.remove_prefix(end + 1);
  }
}

}  // namespace base
