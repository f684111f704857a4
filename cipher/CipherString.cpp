/*
 * Enciphering frames the text first and then Base64-encodes it; deciphering undoes the steps in
 * reverse order, so a Base64 error is raised before any framing check.
 */
#include "cipher/CipherString.h"

#include "cipher/Base64.h"
#include "cipher/CipherStream.h"

namespace cipher {

std::string CipherString(std::string_view text, const CipherKey& key, bool encrypt) {
  if (encrypt) {
    return Base64Encode(CipherStream(text, key, true));
  }
  return CipherStream(Base64Decode(text), key, false);
}

}  // namespace cipher
