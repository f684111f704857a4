// Any bytes as the shared line table, which any process of the user may have written
// or a crash may have cut short: parsing never fails, and whatever it keeps is written
// back in a form that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ras/LineStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const platform::ras::LineTable table = platform::ras::ParseLineTable(text, "boot");
  const std::string written = platform::ras::FormatLineTable(table, "boot");
  const platform::ras::LineTable again = platform::ras::ParseLineTable(written, "boot");
  if (platform::ras::FormatLineTable(again, "boot") != written)
    std::abort();
  return 0;
}
