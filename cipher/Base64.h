// Base64 with the standard alphabet and "=" padding, without line breaks: the
// text form of the stored password.
#pragma once

#include <string>
#include <string_view>

namespace cipher {

std::string Base64Encode(std::string_view bytes);

// Decodes group by group of four characters, so padded groups may follow each
// other. Raises base::ECipherError "Invalid Base64 Character" for a character
// outside the alphabet (spaces and line breaks included), "=" anywhere but at
// the end of a group, and a text whose length is not a multiple of 4.
std::string Base64Decode(std::string_view text);

}  // namespace cipher
