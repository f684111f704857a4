/*
 * Turns a TLangFileDamage into the user's warning: TextOf maps the damage kind to its string-table
 * id, LoadResString fetches both the frame text and the kind's text, and base::Format fills the
 * frame with file, line, kind text and place count. The registration of kTable supplies the
 * English texts that LoadResString returns when nothing else replaces them.
 */
#include "ui/langfile/LangFileDamage.h"

#include <algorithm>
#include <limits>

#include "base/Format.h"
#include "platform/user32/StringTable.h"

namespace ui {

namespace {

// The frame's placeholders run %s, %d, %s, %d, the same order as the four values
// DescribeLangFileDamage passes.
constexpr platform::StringResource kTable[] = {
    {kTextLangFileDamaged, "%s: line %d: %s; %d damaged place(s) in all"},
    {kTextUnclosedComment, "a comment is never closed and takes the rest of the file"},
    {kTextUnclosedField, "a field is never closed"},
    {kTextMissingFields, "an item mark is not followed by its two fields"},
    {kTextLangIdOutOfRange, "a language number is 0 or too large"},
    {kTextNotText, "bytes that are not text"},
};

// Registered in the module this code is linked into, where the language component's
// translations replace them.
const platform::StringTableRegistration kTexts(platform::ThisModule(), kTable);

// NotText is reached through the break, so any value outside the listed cases also gets
// kTextNotText rather than leaving the function without a return.
LangFileTextId TextOf(TLangDamageKind kind) {
  switch (kind) {
    case TLangDamageKind::UnclosedComment:
      return kTextUnclosedComment;
    case TLangDamageKind::UnclosedField:
      return kTextUnclosedField;
    case TLangDamageKind::MissingFields:
      return kTextMissingFields;
    case TLangDamageKind::LangIdOutOfRange:
      return kTextLangIdOutOfRange;
    case TLangDamageKind::NotText:
      break;
  }
  return kTextNotText;
}

}  // namespace

std::string DescribeLangFileDamage(const TLangFileDamage& damage) {
  // The count is clamped so that %d always receives a non-negative int: a count above int's range
  // prints as 2147483647.
  const auto places =
      static_cast<int>(std::min<std::size_t>(damage.Places, std::numeric_limits<int>::max()));
  return base::Format(
      platform::LoadResString(kTextLangFileDamaged),
      {damage.File, damage.Line, platform::LoadResString(TextOf(damage.Kind)), places});
}

}  // namespace ui
