// The language-file format. A file is text: comments ("(* *)", "{ }", "//"), one
// definition block of languages (".Define" then id=name lines up to an empty line), and
// items anywhere else: ".L<id>(<property path>)(<text>)" for a component text,
// ".R<id>(<string-table text>)(<translation>)" for a resource string.
//
// Files are UTF-8 (a leading byte-order mark is skipped) and are converted to the
// system code page when read; a file that is not valid UTF-8 is taken to be in the
// system code page already, as files written for the original program are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "ui/langfile/LangList.h"

namespace ui {

// A file that exists but cannot be read: "Cannot open file "<name>". <reason>".
class EFOpenError : public base::EStreamError {
 public:
  using base::EStreamError::EStreamError;
};

// The text with its comments removed, in three passes: "(*" to "*)", "{" to "}", "//" to
// the end of the line (the line break stays). The closing mark is searched from the
// second character after the opening one, so an empty comment ("{}") reaches to the
// next closing mark; a comment that is never closed reaches to the end.
std::string RemoveLangComments(std::string_view text);

// Reads the definitions and items of a whole file's text into `list`. Items without a
// language number get `defaultLangId`. Everything readable is read; the damage found
// (its first place by the text's own lines, CR LF, LF or CR, and how many places there
// are) comes back without a file name, nullopt for a sound text. What the format itself
// does to odd texts (an item mark inside a field ends it, "{}" reaches to the next "}",
// other text is ignored) is no damage.
std::optional<TLangFileDamage> ReadLangText(std::string_view text, TMultiLangList& list,
                                            std::int32_t defaultLangId);

// Reads one language file into `list`. A file that does not exist adds nothing; one
// that exists but cannot be read raises EFOpenError naming it. Damage found is noted in
// the list (TMultiLangList::Damage) under the file's name.
void LoadLangFile(const std::string& fileName, TMultiLangList& list, std::int32_t defaultLangId);

}  // namespace ui
