/*
 * Sets up and runs the 128-bit Feistel block cipher. Init derives 32 subkey words from the key.
 * For each of four salts it loads the key as four words, sets the other four words to the salt,
 * stirs all eight through eight steps and stores them. For deciphering it reverses the subkey
 * pairs of the rounds in use. Encrypt runs the rounds on the two 64-bit halves, mixing the right
 * half with a subkey pair through MixKey128 and XORing the result into the left half.
 */
#include "cipher/Block128.h"

#include <algorithm>
#include <utility>

#include "cipher/ByteOrder.h"
#include "cipher/MixKey128.h"

namespace cipher {
namespace {

constexpr std::array<std::uint32_t, 4> kSubkeySalt{0x55555555, 0xAAAAAAAA, 0x33333333, 0xCCCCCCCC};
constexpr int kMinRounds = 4;
constexpr int kMaxRounds = 16;

}  // namespace

void Block128Init(Block128Context& context, const CipherKey& key, int rounds, bool encrypt) {
  context.Encrypt = encrypt;
  // Out-of-range round counts are pulled in, for example 0 becomes 4 and 20 becomes 16.
  context.Rounds = std::clamp(rounds, kMinRounds, kMaxRounds);
  // Four salts times eight words fill all 32 subkey words, including those past the rounds in use.
  for (std::size_t i = 0; i < kSubkeySalt.size(); ++i) {
    std::uint32_t A = LoadLittleEndian(&key[0]);
    std::uint32_t C = LoadLittleEndian(&key[4]);
    std::uint32_t E = LoadLittleEndian(&key[8]);
    std::uint32_t G = LoadLittleEndian(&key[12]);
    std::uint32_t B = kSubkeySalt[i];
    std::uint32_t D = B;
    std::uint32_t F = B;
    std::uint32_t H = B;
    for (int step = 0; step < 8; ++step) {
      A ^= B << 11;
      D += A;
      B += C;
      B ^= C >> 2;
      E += B;
      C += D;
      C ^= D << 8;
      F += C;
      D += E;
      D ^= E >> 16;
      G += D;
      E += F;
      E ^= F << 10;
      H += E;
      F += G;
      F ^= G >> 4;
      A += F;
      G += H;
      G ^= H << 8;
      B += G;
      H += A;
      H ^= A >> 9;
      C += H;
      A += B;
    }
    const std::array<std::uint32_t, 8> words{A, B, C, D, E, F, G, H};
    std::copy(words.begin(), words.end(), context.Subkeys.begin() + 8 * i);
  }
  if (!encrypt) {
    // Only the first Rounds pairs are reversed. With Rounds 4, pair 0 swaps with 3 and 1 with 2,
    // and words 8 onward keep their places.
    for (int low = 0, high = context.Rounds - 1; low < high; ++low, --high) {
      std::swap(context.Subkeys[2 * low], context.Subkeys[2 * high]);
      std::swap(context.Subkeys[2 * low + 1], context.Subkeys[2 * high + 1]);
    }
  }
}

void Block128Encrypt(const Block128Context& context, std::span<std::uint8_t, 16> block) {
  // Bytes 0 to 7 are read as the right half and bytes 8 to 15 as the left. The store writes the
  // left half first.
  std::uint32_t right0 = LoadLittleEndian(&block[0]);
  std::uint32_t right1 = LoadLittleEndian(&block[4]);
  std::uint32_t left0 = LoadLittleEndian(&block[8]);
  std::uint32_t left1 = LoadLittleEndian(&block[12]);
  for (int r = 0; r < context.Rounds; ++r) {
    // Round r takes subkey words 2r and 2r + 1 (in reversed order when deciphering). They are
    // mixed with the right half, the pairs are exchanged, and they are mixed again.
    std::uint32_t AA = right0;
    std::uint32_t BB = context.Subkeys[2 * r];
    std::uint32_t CC = right1;
    std::uint32_t DD = context.Subkeys[2 * r + 1];
    MixKey128(AA, BB, CC, DD);
    std::swap(AA, CC);
    std::swap(BB, DD);
    MixKey128(AA, BB, CC, DD);
    // The old right half becomes the new left, and the left XORed with the mix result becomes the
    // new right.
    const std::uint32_t work0 = left0 ^ AA ^ BB;
    const std::uint32_t work1 = left1 ^ CC ^ DD;
    left0 = right0;
    left1 = right1;
    right0 = work0;
    right1 = work1;
  }
  StoreLittleEndian(&block[0], left0);
  StoreLittleEndian(&block[4], left1);
  StoreLittleEndian(&block[8], right0);
  StoreLittleEndian(&block[12], right1);
}

}  // namespace cipher
