#include "platform/ras/PhoneBookFile.h"

#include "platform/ProfileFile.h"

namespace platform::ras {

PhoneBook ParsePhoneBook(const std::string& text) {
  const ProfileFile profile = ProfileFile::FromText(text);
  PhoneBook book;
  for (const std::string& section : profile.Sections()) {
    PhoneBookEntry entry{section, {}};
    for (const std::string& key : profile.Keys(section))
      entry.values.emplace_back(key, profile.Value(section, key).value_or(""));
    book.entries.push_back(std::move(entry));
  }
  return book;
}

}  // namespace platform::ras
