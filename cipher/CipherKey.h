// The 16-byte key every cipher step takes, also read as four little-endian words.
#pragma once

#include <array>
#include <cstdint>

namespace cipher {

using CipherKey = std::array<std::uint8_t, 16>;

}  // namespace cipher
