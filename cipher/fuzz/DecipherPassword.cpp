// Deciphers arbitrary stored-password text, as a hand-edited or damaged
// settings file would hand it over. Anything but a cipher error is a finding,
// and so is a plaintext that does not survive being enciphered again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "cipher/PasswordCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  std::string password;
  try {
    password = cipher::CipherPassword(stored, true);
  } catch (const base::ECipherError&) {
    return 0;
  }
  // Three Base64 characters carry at most two bytes, and the last block at most 7.
  if (password.size() > size) {
    std::abort();
  }
  if (cipher::CipherPassword(cipher::CipherPassword(password, false), true) != password) {
    std::abort();
  }
  return 0;
}
