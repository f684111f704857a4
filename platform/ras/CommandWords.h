// Command lines taken from the phone book are run without a shell: a shell would give
// whoever edits the file every expansion, redirection and `;` there is, and would hide a
// mistyped program behind its own error text. The words are split the way a user
// expects from a shell, and no further: blanks separate words, 'single quotes' keep
// everything literally, "double quotes" keep blanks and take \" and \\, and a backslash
// outside quotes takes the next character as it is. Nothing is expanded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::ras {

// Far beyond any real command; a longer value is a damaged file, not a command.
inline constexpr std::size_t kLongestCommandText = 4096;
inline constexpr std::size_t kMostCommandWords = 256;

// The words of text; false, with the reason in problem, for an unclosed quote, a
// trailing backslash, or text beyond the limits above. An empty or blank text gives no
// words and succeeds.
bool SplitCommandWords(const std::string& text, std::vector<std::string>& words,
                       std::string& problem);

}  // namespace platform::ras
