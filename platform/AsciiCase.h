// Letter case of ASCII letters only, as every name of the program compares (classes,
// fields, registry keys, profile and phone-book names, mailboxes, answers, language
// items): bytes of a multi-byte code page are never changed, and the C library's locale
// is never asked, so a copy under a single-byte locale (the window's toolkit sets one)
// and nimbrelctl (C locale) agree on whether two names are the same.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

inline char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return UpperAscii(c); });
  return result;
}

inline std::string LowerAscii(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](char c) { return LowerAscii(c); });
  return result;
}

inline bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

// An order in which names that are the same text above sort together.
inline bool LessTextAscii(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return UpperAscii(x) < UpperAscii(y); });
}

}  // namespace platform
