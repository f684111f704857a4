// The cipher's initial tables: consecutive hexadecimal digits of the fractional
// part of pi (0x243F6A88 85A308D3 ...). They are generated at build time by
// tools/GeneratePiTables.cpp, so they cannot drift from pi by a typing slip.
#pragma once

#include <array>
#include <cstdint>

namespace cipher {

// The first 256 bytes of the digits, two digits a byte.
extern const std::array<std::uint8_t, 256> kDigestInitialTable;

// The standard Blowfish initial P-array and S-boxes: the same digits read as
// 32-bit words, the P-array first, then the four boxes in order.
extern const std::array<std::uint32_t, 18> kBlowfishInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> kBlowfishInitialS;

}  // namespace cipher
