// The character styles and unit words of the money formatter, in the system code page.
#pragma once

#include <array>
#include <string>

namespace expr {

struct TMoneyStyle {
  std::string Plus, Comma, Minus, Point, Slash;
  std::array<std::string, 10> Digits;
  // Unit words of positions -3 (厘) .. 6 (兆): index position + 3.
  std::array<std::string, 10> Units;
};

constexpr int kMoneyStyleCount = 4;

// The style's characters converted to the current system code page; a style outside
// 0..3 gives style 0.
const TMoneyStyle& MoneyStyle(int style);

// A fixed word of the formatter ("零", "整", "￥") in the current system code page.
std::string MoneyWord(const char* utf8);

}  // namespace expr
