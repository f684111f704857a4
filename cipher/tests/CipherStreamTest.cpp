/*
 * Tests the block framing. It covers output length and round trip for lengths around the block
 * size, tolerance of trailing bytes after the last whole block, and both format errors.
 */
#include "cipher/CipherStream.h"

#include <string>

#include <gtest/gtest.h>

#include "CipherErrorMessage.h"
#include "cipher/Blowfish.h"

namespace cipher {
namespace {

using testing::CipherErrorMessage;

constexpr CipherKey kKey{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA};

TEST(CipherStreamTest, AlwaysAddsALastBlockAndRoundTrips) {
  // Lengths on each side of 8 and 16 show that input filling whole blocks still gains an extra
  // count block. A length of 0 gives a single block whose count is 0.
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 64u}) {
    std::string plain;
    for (std::size_t i = 0; i < length; ++i) {
      plain += static_cast<char>(0xF0 + i);
    }
    const std::string cipher = CipherStream(plain, kKey, true);
    EXPECT_EQ(cipher.size(), 8 * (length / 8 + 1)) << length;
    EXPECT_EQ(CipherStream(cipher, kKey, false), plain) << length;
  }
}

TEST(CipherStreamTest, IgnoresBytesAfterTheLastWholeBlock) {
  const std::string cipher = CipherStream("password", kKey, true);
  // Three extra bytes do not make a whole block, so deciphering never reads them.
  EXPECT_EQ(CipherStream(cipher + "xyz", kKey, false), "password");
}

TEST(CipherStreamTest, RejectsInputShorterThanABlock) {
  for (const std::string cipher : {"", "1234567"}) {
    EXPECT_EQ(CipherErrorMessage([&] { CipherStream(cipher, kKey, false); }), "Invalid file format")
        << cipher.size();
  }
}

TEST(CipherStreamTest, RejectsACountByteAboveSeven) {
  // A block that deciphers to a count of 8 would otherwise put 8 bytes of the
  // block, or more, into the password.
  BlowfishContext context;
  BlowfishInit(context, kKey);
  for (const std::uint8_t count : {8, 9, 0x80, 0xFF}) {
    // Enciphering such a block by hand gives a text that CipherStream never writes itself, since
    // its own count byte stays at 7 or below.
    std::array<std::uint8_t, 8> block{'a', 'b', 'c', 'd', 'e', 'f', 'g', count};
    BlowfishBlock(context, block, true);
    const std::string cipher(reinterpret_cast<const char*>(block.data()), block.size());
    EXPECT_EQ(CipherErrorMessage([&] { CipherStream(cipher, kKey, false); }), "Invalid file format")
        << int{count};
  }
}

}  // namespace
}  // namespace cipher
