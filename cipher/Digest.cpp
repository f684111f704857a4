/*
 * Computes the digest in three stages that must run in order. DigestInit copies the pi-derived
 * table into the 256-byte state and fills the 16 key bytes with a repeated seed word. DigestUpdate
 * XORs each input byte into the state at an index that wraps at 256, and also into the first 8 key
 * bytes. After every 8th byte it mixes the four key words. DigestFinal pads the key block, keys
 * the 128-bit block cipher from the key bytes and enciphers the state in place, 16 bytes at a
 * time.
 */
#include "cipher/Digest.h"

#include <algorithm>

#include "cipher/Block128.h"
#include "cipher/ByteOrder.h"
#include "cipher/MixKey128.h"
#include "cipher/PiTables.h"

namespace cipher {
namespace {

constexpr std::uint32_t kKeyWordSeed = 0x55555555;
constexpr std::uint32_t kKeyBlockSize = 8;
constexpr int kMixRoundsPerKeyBlock = 4;
constexpr int kWhiteningRounds = 8;
constexpr std::size_t kBlockSize = 16;

// Reads the 16 key bytes as four little-endian words, runs four MixKey128 rounds over them and
// stores them back.
void MixKeyWords(std::array<std::uint8_t, 16>& key_bytes) {
  // The words go in last-first and come out first-first; stored keys depend on it.
  std::uint32_t AA = LoadLittleEndian(&key_bytes[12]);
  std::uint32_t BB = LoadLittleEndian(&key_bytes[8]);
  std::uint32_t CC = LoadLittleEndian(&key_bytes[4]);
  std::uint32_t DD = LoadLittleEndian(&key_bytes[0]);
  for (int round = 0; round < kMixRoundsPerKeyBlock; ++round) {
    MixKey128(AA, BB, CC, DD);
  }
  StoreLittleEndian(&key_bytes[0], AA);
  StoreLittleEndian(&key_bytes[4], BB);
  StoreLittleEndian(&key_bytes[8], CC);
  StoreLittleEndian(&key_bytes[12], DD);
}

}  // namespace

void DigestInit(DigestContext& context) {
  context.DigestIndex = 0;
  context.Digest = kDigestInitialTable;
  context.KeyIndex = 0;
  // Writes four copies of the seed word, one for each key word.
  for (std::size_t offset = 0; offset < context.KeyBytes.size(); offset += 4) {
    StoreLittleEndian(&context.KeyBytes[offset], kKeyWordSeed);
  }
}

void DigestUpdate(DigestContext& context, std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    context.Digest[context.DigestIndex] ^= b;
    context.DigestIndex = (context.DigestIndex + 1) % context.Digest.size();
    context.KeyBytes[context.KeyIndex] ^= b;
    // Mixing waits until 8 bytes have gathered and KeyIndex carries across calls, so an input
    // split over several DigestUpdate calls gives the same result as a single call.
    if (++context.KeyIndex == kKeyBlockSize) {
      MixKeyWords(context.KeyBytes);
      context.KeyIndex = 0;
    }
  }
}

void DigestFinal(DigestContext& context, std::span<std::uint8_t> out) {
  // Always at least one padding byte, so an input that fills its last key block
  // still gets one more mixing.
  constexpr std::string_view kPadding("\x01\0\0\0\0\0\0\0", kKeyBlockSize);
  // Example: after 3 input bytes KeyIndex is 3, so 5 padding bytes (0x01 and four zeros) fill the
  // key block and trigger a mix. After exactly 8 bytes KeyIndex is 0, so all 8 padding bytes go
  // in.
  DigestUpdate(context, kPadding.substr(0, kKeyBlockSize - context.KeyIndex));

  Block128Context block_cipher;
  // The final key bytes become the key of an 8-round cipher set to encipher. Every 16-byte slice
  // of the state is then enciphered with it.
  Block128Init(block_cipher, context.KeyBytes, kWhiteningRounds, true);
  for (std::size_t offset = 0; offset < context.Digest.size(); offset += kBlockSize) {
    Block128Encrypt(block_cipher,
                    std::span<std::uint8_t, kBlockSize>(&context.Digest[offset], kBlockSize));
  }
  // Output is capped at the 256-byte state. A longer span keeps its bytes beyond 256 unchanged,
  // and a shorter span receives a prefix of the same digest.
  const std::size_t size = std::min(out.size(), context.Digest.size());
  std::copy_n(context.Digest.begin(), size, out.begin());
}

void DigestHash(std::span<std::uint8_t> out, std::string_view bytes) {
  DigestContext context;
  DigestInit(context);
  DigestUpdate(context, bytes);
  DigestFinal(context, out);
}

void KeyFromPassphrase(std::span<std::uint8_t> out, std::string_view phrase) {
  DigestHash(out, phrase);
}

}  // namespace cipher
