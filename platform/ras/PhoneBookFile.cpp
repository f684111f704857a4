#include "platform/ras/PhoneBookFile.h"

#include <algorithm>
#include <sstream>

namespace platform::ras {

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return "";
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

PhoneBook ParsePhoneBook(const std::string& text) {
  PhoneBook book;
  PhoneBookEntry* current = nullptr;
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';')
      continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      if (close == std::string::npos)
        continue;
      const std::string name = Trim(line.substr(1, close - 1));
      auto it = std::find_if(book.entries.begin(), book.entries.end(),
                             [&](const PhoneBookEntry& e) { return SameName(e.name, name); });
      if (it == book.entries.end())
        it = book.entries.insert(it, {name, {}});
      current = &*it;
      continue;
    }
    const auto equals = line.find('=');
    if (!current || equals == std::string::npos)
      continue;
    current->values.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }
  return book;
}

}  // namespace platform::ras
