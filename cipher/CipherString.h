// A text enciphered to printable form and back: CipherStream framing, Base64 text.
#pragma once

#include <string>
#include <string_view>

#include "cipher/CipherKey.h"

namespace cipher {

// Enciphering returns Base64 text of 4 * ceil(8 * (text.size() / 8 + 1) / 3)
// characters. Deciphering raises base::ECipherError with "Invalid Base64
// Character" or "Invalid file format" for text that no encipherment produced.
std::string CipherString(std::string_view text, const CipherKey& key, bool encrypt);

}  // namespace cipher
