// The fixed-size text fields of the line service's records: NUL-terminated within their
// array, never read past it.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

namespace platform::ras {

// The field's text up to its first NUL, or the whole field when it has none.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Copies text into the field, cut to the N - 1 bytes that leave room for the NUL.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace platform::ras
