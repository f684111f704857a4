/*
 * Checks the 128-bit block cipher under a fixed key and block. Each listed round count enciphers
 * to a known value and deciphers back, and counts below 4 or above 16 act like the nearest end.
 * Every count from 4 to 16 round-trips.
 */
#include "cipher/Block128.h"

#include <array>

#include <gtest/gtest.h>

#include "HexBytes.h"
#include "platform/tests/TestNames.h"

namespace cipher {
namespace {

using testing::ToHex;

constexpr CipherKey kKey{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::array<std::uint8_t, 16> kPlain{16, 17, 18, 19, 20, 21, 22, 23,
                                              24, 25, 26, 27, 28, 29, 30, 31};

// The block is taken by value, so each call works on its own copy. One Block128Encrypt call serves
// both directions, and Init's flag picks the direction.
std::array<std::uint8_t, 16> Transform(std::array<std::uint8_t, 16> block, int rounds,
                                       bool encrypt) {
  Block128Context context;
  Block128Init(context, kKey, rounds, encrypt);
  Block128Encrypt(context, block);
  return block;
}

struct RoundsCase {
  int rounds;
  std::string cipher;  // hex; from an independent implementation
  friend void PrintTo(const RoundsCase& c, std::ostream* os) { *os << "rounds " << c.rounds; }
};

class Block128RoundsTest : public ::testing::TestWithParam<RoundsCase> {};

// Deciphering must use the same key and round count as enciphering to restore the plain block.
TEST_P(Block128RoundsTest, EnciphersToKnownValueAndDeciphersBack) {
  const auto cipher = Transform(kPlain, GetParam().rounds, true);
  EXPECT_EQ(ToHex(cipher), GetParam().cipher);
  EXPECT_EQ(Transform(cipher, GetParam().rounds, false), kPlain);
}

INSTANTIATE_TEST_SUITE_P(Rounds, Block128RoundsTest,
                         ::testing::Values(RoundsCase{4, "79d87962b3ec4a46f309151c7d288e26"},
                                           RoundsCase{8, "b3e2749ffac77670c31b02fae4fa57dc"},
                                           RoundsCase{16, "6aa1cc351537a3c79d7e197b21557f18"},
                                           // Outside 4 ... 16 the count is clamped.
                                           RoundsCase{0, "79d87962b3ec4a46f309151c7d288e26"},
                                           RoundsCase{-3, "79d87962b3ec4a46f309151c7d288e26"},
                                           RoundsCase{40, "6aa1cc351537a3c79d7e197b21557f18"}),
                         platform::testing::NameBy([](const RoundsCase& c) {
                           return "Rounds" + std::to_string(c.rounds);
                         }));

// Covers the counts between the three fixed vectors, where only the round trip can be checked.
TEST(Block128Test, DeciphersEveryRoundCount) {
  for (int rounds = 4; rounds <= 16; ++rounds) {
    EXPECT_EQ(Transform(Transform(kPlain, rounds, true), rounds, false), kPlain) << rounds;
  }
}

}  // namespace
}  // namespace cipher
