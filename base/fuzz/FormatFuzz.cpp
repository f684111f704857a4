// Any format text against a fixed list of every argument kind: Format either
// formats or raises EConvertError, and SafeFormat never raises.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Exceptions.h"
#include "base/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Widths may reach a mebibyte each; longer formats add nothing but memory.
  if (size > 512)
    return 0;
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  static int target = 0;
  const base::TFormatArg args[] = {3, std::int64_t{-9000000000}, -2.5, "text", 'c', &target, 0.0L,
                                   7};
  try {
    base::Format(format, args);
  } catch (const base::EConvertError&) {
  }
  base::SafeFormat(format, args);
  return 0;
}
