// The 128-bit mixing round shared by the digest's key absorption and the 128-bit
// block cipher.
#pragma once

#include <cstdint>

namespace cipher {

// One round over the four words, in place.
void MixKey128(std::uint32_t& AA, std::uint32_t& BB, std::uint32_t& CC, std::uint32_t& DD);

}  // namespace cipher
