// The dial password as the settings file stores it ("Password" in
// "Configuration"). Settings files written by any copy of the program must stay
// readable, so this is a fixed format, not a choice: a key derived from a fixed
// pass phrase, which hides the password from casual reading but does not
// protect it from anyone who has the program.
#pragma once

#include <string>
#include <string_view>

namespace cipher {

// Enciphers text to its stored form or, with decipher, back. Deciphering raises
// base::ECipherError ("Invalid Base64 Character", "Invalid file format") for a
// value that is not a stored password, the empty value among them.
std::string CipherPassword(std::string_view text, bool decipher);

}  // namespace cipher
