/*
 * Keeps the money formatter's four character styles as UTF-8 literals and converts them to the
 * system code page on demand. MoneyStyle caches one converted array of all styles per code page
 * name and returns a reference into that cache. Because std::map never moves its elements and
 * entries are never erased, those references stay valid after the lock is released and after other
 * code pages are added. Only style 3 takes the formal unit characters.
 */
#include "exp/MoneyStyles.h"

#include <map>
#include <mutex>

#include "platform/CodePage.h"

namespace expr {
namespace {

struct TStyleSource {
  const char* Plus;
  const char* Comma;
  const char* Minus;
  const char* Point;
  const char* Slash;
  std::array<const char*, 10> Digits;
};

// The row index is the style number, and the rows are converted in this order, so a row must not
// move without changing every caller's style number.
constexpr std::array<TStyleSource, kMoneyStyleCount> kStyles = {{
    {"+", ",", "-", ".", "/", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"＋", "，", "－", "。", "／", {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"}},
    {"正", "，", "负", "点", "／", {"○", "一", "二", "三", "四", "五", "六", "七", "八", "九"}},
    {"正", "，", "负", "点", "／", {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"}},
}};

// Indexed by position + 3, the same layout as TMoneyStyle::Units: 元 at index 3 is position 0.
constexpr std::array<const char*, 10> kUnits = {"厘", "分", "角", "元", "十",
                                                "百", "千", "万", "亿", "兆"};
// Style 3 writes the units of positions 0..3 in their formal characters.
constexpr std::array<const char*, 10> kFormalUnits = {"厘", "分", "角", "圆", "拾",
                                                      "佰", "仟", "万", "亿", "兆"};

// Each character is converted on its own, so one unmappable character turns only that word into
// "?", not the whole style.
TMoneyStyle Convert(const TStyleSource& source, const std::array<const char*, 10>& units) {
  TMoneyStyle style;
  style.Plus = MoneyWord(source.Plus);
  style.Comma = MoneyWord(source.Comma);
  style.Minus = MoneyWord(source.Minus);
  style.Point = MoneyWord(source.Point);
  style.Slash = MoneyWord(source.Slash);
  for (int i = 0; i < 10; ++i) {
    style.Digits[i] = MoneyWord(source.Digits[i]);
    style.Units[i] = MoneyWord(units[i]);
  }
  return style;
}

}  // namespace

std::string MoneyWord(const char* utf8) {
  // A code page without the character shows "?" rather than losing the word's place.
  return platform::FromUtf8(utf8, platform::Unmappable::Replace).value_or("?");
}

const TMoneyStyle& MoneyStyle(int style) {
  // One conversion per code page: formatting is frequent, switching code pages is not.
  static std::mutex lock;
  static std::map<std::string, std::array<TMoneyStyle, kMoneyStyleCount>> cache;
  if (style < 0 || style >= kMoneyStyleCount)
    style = 0;
  std::lock_guard guard(lock);
  // try_emplace adds an empty array only for a code page not seen yet. The array is filled while
  // the lock is still held, so no other thread reads it half converted.
  auto [it, inserted] = cache.try_emplace(platform::SystemCodePage());
  if (inserted)
    for (int i = 0; i < kMoneyStyleCount; ++i)
      it->second[i] = Convert(kStyles[i], i == 3 ? kFormalUnits : kUnits);
  return it->second[style];
}

}  // namespace expr
