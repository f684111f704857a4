#include "base/FieldNames.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/Iconv.h"

namespace base {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The other forms of the last non-ASCII name asked about. A stream names a field once
// per record, and a hostile one may name thousands: each name must not open iconv
// again. Per thread, as streams are read on any thread.
struct OtherForms {
  std::string declared;
  std::string codePage;
  std::string local;  // in the system code page, or the declared bytes
  std::string gbk;    // empty when the name has no GBK form
};

const OtherForms& FormsOf(std::string_view declared) {
  thread_local OtherForms forms;
  std::string codePage = platform::SystemCodePage();
  if (forms.declared != declared || forms.codePage != codePage) {
    forms.declared = std::string(declared);
    forms.codePage = std::move(codePage);
    forms.local = platform::FromUtf8(declared).value_or(std::string(declared));
    forms.gbk = platform::Iconv("GBK", "UTF-8").Convert(declared).value_or(std::string());
  }
  return forms;
}

}  // namespace

std::string StreamFieldName(std::string_view declared) {
  if (IsAscii(declared)) {
    return std::string(declared);
  }
  return FormsOf(declared).local;
}

bool IsStreamNameOf(std::string_view declared, std::string_view inStream) {
  if (platform::SameTextAscii(declared, inStream)) {
    return true;
  }
  // Only a non-ASCII name can have another form, and it compares byte for byte: the
  // letter-case rule is for ASCII letters only.
  if (IsAscii(declared) || IsAscii(inStream)) {
    return false;
  }
  const OtherForms& forms = FormsOf(declared);
  return inStream == forms.local || (!forms.gbk.empty() && inStream == forms.gbk);
}

}  // namespace base
