// Any text through the literal-aware splitters and scanners: no crash, no hang, and
// splitting keeps the field count consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const int fields = base::CountFields(text, ",");
  for (int i = 0; i <= fields; ++i)
    base::GetField(text, ",", i);
  int pos = 1;
  base::MatchParen(text, pos);
  for (int p = 1; p <= static_cast<int>(text.size()); ++p) {
    if (base::SkipLiteral(text, p) < p || base::ScanNumber(text, p) < p ||
        base::ScanFloat(text, p) < p) {
      std::abort();
    }
  }
  std::string literal = text;
  base::ParseLiteral(literal);
  int tokens = 0;
  while (!text.empty()) {
    base::FetchToken(text, ",");
    ++tokens;
  }
  if (tokens != fields)
    std::abort();
  return 0;
}
