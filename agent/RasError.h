// Unit RasError: user-visible texts for line errors and connection states.
#pragma once

#include <string>

#include "platform/ras/Ras.h"

namespace agent {

using platform::ras::DWORD;
using platform::ras::RASCONNSTATE;

// The line service's text for code (at most 256 characters), empty when it has none.
std::string RasErrorString(DWORD code);

// Codes 600 to 798 are the line service's; the rest are the system's.
bool IsRasErrorCode(DWORD code);

// The line service's text for its own codes, the system's message text for the others.
std::string RasErrorText(DWORD code);

// The error text when error is set, else the string-table text of state; empty for a
// state the table does not know.
std::string RasStateText(RASCONNSTATE state, DWORD error);

}  // namespace agent
