#include "cipher/Digest.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "HexBytes.h"
#include "platform/tests/TestNames.h"

namespace cipher {
namespace {

using testing::ToHex;

struct DigestCase {
  std::string input;
  std::string digest16;  // first 16 bytes, hex
  friend void PrintTo(const DigestCase& c, std::ostream* os) {
    *os << platform::testing::QuotedText(c.input);
  }
};

class DigestHashTest : public ::testing::TestWithParam<DigestCase> {};

// Values from an independent implementation of the same steps; stored
// passwords are keyed by this digest, so any change here breaks them.
TEST_P(DigestHashTest, MatchesKnownValues) {
  std::array<std::uint8_t, 16> out{};
  DigestHash(out, GetParam().input);
  EXPECT_EQ(ToHex(out), GetParam().digest16);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DigestHashTest,
    ::testing::Values(DigestCase{"", "0bd132aa831c56ac1f92e61084a342d2"},
                      DigestCase{"a", "845eb2948758dc943b8a2f887491032e"},
                      // Fills the key block exactly: the padding is a whole extra block.
                      DigestCase{"12345678", "b71bccfc7a8c64aae7e3b7c6716ad7d6"},
                      DigestCase{"mokra leaf", "b7fb8725c45a284dbc1708ddb8959d2b"},
                      DigestCase{"0123456789abcdefghijklmnopqrstuvwxyz",
                                 "6b3a49e80ef4b077040d7a618a31bb3f"}),
    platform::testing::NameBy([](const DigestCase& c) { return c.input; }));

TEST(DigestTest, KeyFromPassphraseIsTheDigest) {
  std::array<std::uint8_t, 16> key{};
  KeyFromPassphrase(key, "mokra leaf");
  EXPECT_EQ(ToHex(key), "b7fb8725c45a284dbc1708ddb8959d2b");
}

TEST(DigestTest, UpdatesInPiecesEqualOneUpdate) {
  // Longer than the 256-byte state, so the digest index wraps as well.
  std::string input;
  for (int i = 0; i < 600; ++i) {
    input += static_cast<char>(i * 7 + 3);
  }
  std::array<std::uint8_t, 256> whole{};
  DigestHash(whole, input);
  for (std::size_t split : {1u, 7u, 8u, 9u, 255u, 256u, 599u}) {
    DigestContext context;
    DigestInit(context);
    DigestUpdate(context, std::string_view(input).substr(0, split));
    DigestUpdate(context, std::string_view(input).substr(split));
    std::array<std::uint8_t, 256> pieces{};
    DigestFinal(context, pieces);
    EXPECT_EQ(pieces, whole) << "split at " << split;
  }
}

TEST(DigestTest, WritesAtMostTheWholeStateAndShorterOutputsArePrefixes) {
  std::array<std::uint8_t, 300> out;
  out.fill(0xEE);
  DigestHash(out, "");
  EXPECT_EQ(ToHex(std::span(out).subspan(240, 16)), "a8b34ee987a83998930bb607c9ee4e3e");
  for (std::size_t i = 256; i < out.size(); ++i) {
    ASSERT_EQ(out[i], 0xEE) << "byte " << i << " written past the 256-byte digest";
  }
  std::array<std::uint8_t, 5> prefix{};
  DigestHash(prefix, "");
  EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), out.begin()));
}

}  // namespace
}  // namespace cipher
