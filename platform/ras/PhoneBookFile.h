// Reading the phone book's INI text through the platform's profile reader, so the
// phone book follows the same rules as every other INI file of the program.
#pragma once

#include <string>

#include "platform/ras/PhoneBook.h"

namespace platform::ras {

// Sections in file order (a repeated section is listed once, its first occurrence
// wins); keys in file order with their trimmed values.
PhoneBook ParsePhoneBook(const std::string& text);

}  // namespace platform::ras
