/*
 * Derives the cipher key from a fixed pass phrase on every call, then hands the text to
 * CipherString with decipher inverted into its encrypt flag.
 */
#include "cipher/PasswordCipher.h"

#include "cipher/CipherString.h"
#include "cipher/Digest.h"

namespace cipher {
namespace {

constexpr std::string_view kPassphrase = "mokra leaf";

}  // namespace

std::string CipherPassword(std::string_view text, bool decipher) {
  CipherKey key;
  KeyFromPassphrase(key, kPassphrase);
  return CipherString(text, key, !decipher);
}

}  // namespace cipher
