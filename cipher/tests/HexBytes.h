// Bytes shown as lowercase hex, as the test tables write them.
#pragma once

#include <cstdint>
#include <string>

namespace cipher::testing {

template <typename Bytes>
std::string ToHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const auto byte : bytes) {
    hex += kDigits[static_cast<std::uint8_t>(byte) >> 4];
    hex += kDigits[static_cast<std::uint8_t>(byte) & 15];
  }
  return hex;
}

}  // namespace cipher::testing
