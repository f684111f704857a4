// Any bytes as a phone book: parsing never fails, it reads the entries and keys the
// profile functions read, and every entry's settings either satisfy the simulated modem
// or are refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ProfileFile.h"
#include "platform/ras/PhoneBookFile.h"
#include "platform/ras/SimulatedModem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const platform::ras::PhoneBook book = platform::ras::ParsePhoneBook(text);
  const platform::ProfileFile profile = platform::ProfileFile::FromText(text);
  const std::vector<std::string> sections = profile.Sections();
  if (sections.size() != book.entries.size())
    std::abort();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::vector<std::string> keys = profile.Keys(sections[i]);
    const auto& values = book.entries[i].values;
    if (book.entries[i].name != sections[i] || keys.size() != values.size())
      std::abort();
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (values[k].first != keys[k] || values[k].second != profile.Value(sections[i], keys[k]))
        std::abort();
    }
  }
  for (const auto& entry : book.entries) {
    platform::ras::SimulatedModemSettings settings;
    std::string problem;
    if (!platform::ras::SimulatedModemSettings::Parse(entry, settings, problem) &&
        problem.empty()) {
      std::abort();
    }
  }
  return 0;
}
