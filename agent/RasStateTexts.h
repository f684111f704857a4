// The string-table texts of the connection states, with the identifiers the language
// files translate them by.
#pragma once

#include <span>
#include <string>

#include "platform/ras/Ras.h"

namespace agent {

struct RasStateString {
  platform::ras::RASCONNSTATE state;
  unsigned id;
  const char* text;
};

// Every connection state with a text, in the order of the state values.
std::span<const RasStateString> RasStateStrings();

// The current text of string-table identifier id (translated, when a language is
// active), in the system code page; empty when the table has none.
std::string RasResourceText(unsigned id);

}  // namespace agent
