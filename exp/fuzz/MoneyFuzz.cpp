// Any money format with a real amount and with a digit text: the formatter gives words or,
// for a "%" in the literal text, the format error; nothing else may escape or crash.
// Input: the format, a NUL byte, then the amount text (read also as a real).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "exp/OrvMoney.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096)
    return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view format = input.substr(0, split);
  std::string amount(split == std::string_view::npos ? "" : input.substr(split + 1));
  try {
    (void)expr::MoneyInWords(format, std::strtold(amount.c_str(), nullptr));
  } catch (const base::EConvertError&) {
  }
  try {
    (void)expr::MoneyTextInWords(format, amount);
  } catch (const base::EConvertError&) {
  }
  return 0;
}
