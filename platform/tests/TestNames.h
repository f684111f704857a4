// Test support: names for the cases of parameterised tests. GoogleTest names a case by
// its index unless told otherwise, and test lists then show an index or the case's raw
// bytes; a name made from what the case is (its input text, or a `name` field of the
// case table) tells at a glance which case failed. What a case prints goes into the test
// list too (and CTest puts it into the test's name), so every case type also has a
// PrintTo, which shows texts through QuotedText.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::testing {

// `text` as a GoogleTest case name (ASCII letters, digits and underscores only).
// Letters and digits stay, blanks between words become underscores, and every other
// character (blanks that pad the text too) is spelled out: `1+2*3` becomes
// `1_Plus_2_Star_3`, ` a` `Blank_a`, a tab `Tab`, bytes beyond ASCII are hex (`xE4B8AD`
// for a Chinese character); so texts that differ only in punctuation or padding still
// get different names. An empty text is `Empty`. A name longer than 64 characters is cut
// and ends in a hash of the whole text, which keeps long inputs (kilobytes of test data)
// apart without filling the test list.
inline std::string TestNameOf(std::string_view text) {
  static constexpr std::array<std::string_view, 128> kSpelled = [] {
    std::array<std::string_view, 128> spelled{};
    spelled['\0'] = "Nul";
    spelled['\t'] = "Tab";
    spelled['\n'] = "LF";
    spelled['\r'] = "CR";
    spelled['!'] = "Bang";
    spelled['"'] = "Quote";
    spelled['#'] = "Hash";
    spelled['$'] = "Dollar";
    spelled['%'] = "Percent";
    spelled['&'] = "Amp";
    spelled['\''] = "Apos";
    spelled['('] = "LParen";
    spelled[')'] = "RParen";
    spelled['*'] = "Star";
    spelled['+'] = "Plus";
    spelled[','] = "Comma";
    spelled['-'] = "Minus";
    spelled['.'] = "Dot";
    spelled['/'] = "Slash";
    spelled[':'] = "Colon";
    spelled[';'] = "Semi";
    spelled['<'] = "Lt";
    spelled['='] = "Eq";
    spelled['>'] = "Gt";
    spelled['?'] = "Query";
    spelled['@'] = "At";
    spelled['['] = "LBracket";
    spelled['\\'] = "Backslash";
    spelled[']'] = "RBracket";
    spelled['^'] = "Caret";
    spelled['`'] = "Backtick";
    spelled['{'] = "LBrace";
    spelled['|'] = "Bar";
    spelled['}'] = "RBrace";
    spelled['~'] = "Tilde";
    return spelled;
  }();
  static constexpr std::size_t kMaxLength = 64;
  static constexpr char kHex[] = "0123456789ABCDEF";

  std::string name;
  const auto separate = [&name] {
    if (!name.empty() && name.back() != '_')
      name += '_';
  };
  const std::size_t first_inner = text.find_first_not_of(' ');
  const std::size_t last_inner = text.find_last_not_of(' ');
  bool in_bytes = false;  // within a run of bytes beyond ASCII
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool padding = byte == ' ' && (i < first_inner || i > last_inner);
    const bool alphanumeric = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                              (byte >= '0' && byte <= '9');
    if (alphanumeric) {
      name += c;
    } else if ((byte == ' ' && !padding) || byte == '_') {
      separate();
    } else if (padding) {
      separate();
      name += "Blank";
      separate();
    } else {
      if (!in_bytes)
        separate();
      if (byte < kSpelled.size() && !kSpelled[byte].empty()) {
        name += kSpelled[byte];
      } else {
        // A run of bytes beyond ASCII (one multi-byte character, say) is one word.
        if (!in_bytes)
          name += 'x';
        name += kHex[byte >> 4];
        name += kHex[byte & 0xF];
        in_bytes = i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80;
        if (in_bytes)
          continue;
      }
      separate();
    }
  }
  while (!name.empty() && name.back() == '_')
    name.pop_back();
  if (name.empty())
    return "Empty";
  if (name.size() <= kMaxLength)
    return name;

  std::uint32_t hash = 2166136261u;  // FNV-1a over the whole text
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  name.resize(kMaxLength);
  while (!name.empty() && name.back() == '_')
    name.pop_back();
  name += "_h";
  for (int shift = 28; shift >= 0; shift -= 4)
    name += kHex[(hash >> shift) & 0xF];
  return name;
}

// `text` in double quotes, as a case's PrintTo shows it: printable ASCII as it is, every
// other byte as a C escape, so that one case prints as one line of the test list. A text
// longer than 64 bytes shows its start and its length.
inline std::string QuotedText(std::string_view text) {
  static constexpr std::size_t kMaxShown = 64;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : text.substr(0, kMaxShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (c == '\t') {
      quoted += "\\t";
    } else {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    }
  }
  quoted += '"';
  if (text.size() > kMaxShown)
    quoted += "... (" + std::to_string(text.size()) + " bytes)";
  return quoted;
}

// Name generator for INSTANTIATE_TEST_SUITE_P that names each case after what
// `describe(case)` says it is (a text, or a field of the case table):
//   INSTANTIATE_TEST_SUITE_P(Cases, FooTest, Values(...),
//                            NameBy([](const FooCase& c) { return c.input; }));
template <class Describe>
auto NameBy(Describe describe) {
  return [describe](const auto& info) { return TestNameOf(describe(info.param)); };
}

// Name generator for case tables with a `name` field.
inline auto CaseName() {
  return [](const auto& info) { return TestNameOf(info.param.name); };
}

// Name generator for a suite whose cases are the texts themselves.
inline auto TextName() {
  return [](const auto& info) { return TestNameOf(info.param); };
}

}  // namespace platform::testing
