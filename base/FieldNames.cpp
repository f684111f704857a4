#include "base/FieldNames.h"

#include <algorithm>

#include "base/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/Iconv.h"

namespace base {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string StreamFieldName(std::string_view declared) {
  if (IsAscii(declared)) {
    return std::string(declared);
  }
  return platform::FromUtf8(declared).value_or(std::string(declared));
}

bool IsStreamNameOf(std::string_view declared, std::string_view inStream) {
  if (SameTextAscii(declared, inStream)) {
    return true;
  }
  // Only a non-ASCII name can have another form, and it compares byte for byte: the
  // letter-case rule is for ASCII letters only.
  if (IsAscii(declared) || IsAscii(inStream)) {
    return false;
  }
  if (platform::FromUtf8(declared) == inStream) {
    return true;
  }
  platform::Iconv toGbk("GBK", "UTF-8");
  return toGbk.Convert(declared) == inStream;
}

}  // namespace base
