// Damage found while reading a language file. Reading stays lenient (everything readable
// is used), but a file that was cut short, overwritten with other bytes or edited by
// hand into something the reader only half understands would otherwise lose texts
// silently: the user is told once per file where the first damaged place is.
#pragma once

#include <cstddef>
#include <string>

namespace ui {

enum class TLangDamageKind {
  UnclosedComment,   // "(*" or "{" without its close: the rest of the file is lost
  UnclosedField,     // a field's "(" without its ")" before the end of the text
  MissingFields,     // an item mark not followed by its two fields
  LangIdOutOfRange,  // an item's language number of 0 or beyond 32 bits
  NotText,           // control bytes, or bytes that are not UTF-8 where text is UTF-8
};

struct TLangFileDamage {
  std::string File;  // empty for a text read without a file
  int Line = 0;      // the first damaged place's line in the file, from 1
  TLangDamageKind Kind = TLangDamageKind::NotText;
  std::size_t Places = 0;  // damaged places in the whole file
};

// The texts of the warning in the program's string table, so that a language file can
// translate them like the window's other messages.
enum LangFileTextId : unsigned {
  kTextLangFileDamaged = 65021,  // "%s: line %d: %s; %d damaged place(s) in all"
  kTextUnclosedComment = 65022,
  kTextUnclosedField = 65023,
  kTextMissingFields = 65024,
  kTextLangIdOutOfRange = 65025,
  kTextNotText = 65026,
};

// "<file>: line <n>: <what>; <count> damaged place(s) in all", in the current language.
std::string DescribeLangFileDamage(const TLangFileDamage& damage);

}  // namespace ui
