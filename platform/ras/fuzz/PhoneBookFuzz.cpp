// Any bytes as a phone book: parsing never fails, and every entry's settings either
// satisfy the simulated modem or are refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ras/PhoneBookFile.h"
#include "platform/ras/SimulatedModem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const platform::ras::PhoneBook book = platform::ras::ParsePhoneBook(text);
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
