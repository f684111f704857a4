// Reading the phone book's INI text. Kept behind this one function so the phone book
// shares the profile-file reader of the platform once it is available.
#pragma once

#include <string>

#include "platform/ras/PhoneBook.h"

namespace platform::ras {

// Sections in file order, a repeated section merged into its first occurrence; keys in
// order. Lines before the first section, blank lines and ";" comments are skipped.
PhoneBook ParsePhoneBook(const std::string& text);

}  // namespace platform::ras
