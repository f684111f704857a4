// Letter case of ASCII letters only, as names (classes, fields, list entries) compare:
// bytes of a multi-byte code page are never changed.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace base {

inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return UpperAscii(c); });
  return result;
}

inline bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

}  // namespace base
