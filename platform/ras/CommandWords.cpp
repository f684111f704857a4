/*
 * Splits a command into words in one pass: blanks end a word, while quotes and backslashes add
 * characters to the one being built.
 */
#include "platform/ras/CommandWords.h"

namespace platform::ras {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

bool SplitCommandWords(const std::string& text, std::vector<std::string>& words,
                       std::string& problem) {
  // Cleared first, so a failure leaves only the words split before it.
  words.clear();
  if (text.size() > kLongestCommandText) {
    problem = "the command is longer than " + std::to_string(kLongestCommandText) + " bytes";
    return false;
  }
  std::string word;
  // A word exists once anything, even an empty pair of quotes, has started it.
  bool inWord = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsBlank(c)) {
      if (inWord) {
        words.push_back(std::move(word));
        word.clear();
        inWord = false;
      }
      continue;
    }
    inWord = true;
    if (c == '\\') {
      if (++i == text.size()) {
        problem = "the command ends in a backslash";
        return false;
      }
      word += text[i];
    } else if (c == '\'') {
      const std::size_t close = text.find('\'', i + 1);
      if (close == std::string::npos) {
        problem = "the command has an unclosed '";
        return false;
      }
      word.append(text, i + 1, close - i - 1);
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i == text.size()) {
          problem = "the command has an unclosed \"";
          return false;
        }
        if (text[i] == '"')
          break;
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
          ++i;
        word += text[i];
      }
    } else {
      word += c;
    }
    // Checked on every character of a word, so once 256 words are stored, the first character of
    // another fails.
    if (words.size() >= kMostCommandWords) {
      problem = "the command has more than " + std::to_string(kMostCommandWords) + " words";
      return false;
    }
  }
  if (inWord)
    words.push_back(std::move(word));
  return true;
}

}  // namespace platform::ras
