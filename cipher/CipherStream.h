// The framing of the stored password: whole 8-byte blocks through BlowfishBlock,
// the last block carrying the count of its used bytes in its final byte.
#pragma once

#include <string>
#include <string_view>

#include "cipher/CipherKey.h"

namespace cipher {

// Enciphering always writes 8 * (in.size() / 8 + 1) bytes. Deciphering needs at
// least one whole block; bytes after the last whole block are ignored. Raises
// base::ECipherError "Invalid file format" for a short input or a last block
// whose count byte is above 7 (a wrong key or damaged text).
std::string CipherStream(std::string_view in, const CipherKey& key, bool encrypt);

}  // namespace cipher
