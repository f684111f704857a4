/*
 * Scrambles a text into a random key byte and its complement, followed by one triple per character
 * in shuffled order: two hex digits of the position, then the character. Unscrambling puts each
 * character back at its position. The generator is per thread and is seeded once from
 * std::random_device.
 */
#include "base/Scramble.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "base/Exceptions.h"

namespace base {
namespace {

std::mt19937& Random() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Accepts both cases of hex digit, though ScrambleText writes only upper-case ones.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

}  // namespace

std::string ScrambleText(std::string_view text) {
  if (text.size() > kMaxScrambledLength) {
    throw EWriteError("A scrambled text holds at most 255 characters");
  }
  if (text.empty()) {
    return std::string();
  }
  // The key is never 0, and the second byte, 255 - key, is its bitwise complement, which
  // UnscrambleText checks.
  int key = std::uniform_int_distribution<int>(1, 255)(Random());
  std::string result;
  result += static_cast<char>(key);
  result += static_cast<char>(255 - key);
  std::vector<size_t> order(text.size());
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), Random());
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t position : order) {
    // Positions stay below 255, so two hex digits are enough: position 26 is written "1A".
    result += kHex[position >> 4];
    result += kHex[position & 0xF];
    result += text[position];
  }
  return result;
}

std::string UnscrambleText(std::string_view text) {
  if (text.size() < 3 || static_cast<unsigned char>(text[1]) !=
                             static_cast<unsigned char>(~static_cast<unsigned char>(text[0]))) {
    return std::string(text);
  }
  // Each character takes three bytes after the two key bytes; a size of 8 gives 2 characters.
  size_t length = (text.size() - 2) / 3;
  if ((text.size() - 2) % 3 != 0) {
    return std::string(text);
  }
  std::string result(length, '\0');
  std::vector<bool> seen(length, false);
  for (size_t i = 2; i < text.size(); i += 3) {
    int high = HexValue(text[i]);
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) {
      return std::string(text);
    }
    size_t position = static_cast<size_t>(high * 16 + low);
    // A position out of range or seen twice rejects the text. With exactly length triples and no
    // repeats, every position gets filled.
    if (position >= length || seen[position]) {
      return std::string(text);
    }
    seen[position] = true;
    result[position] = text[i + 2];
  }
  return result;
}

}  // namespace base
