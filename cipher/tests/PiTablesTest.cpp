// The initial tables are proved twice: against published values, and by running
// the standard Blowfish over them against the system's crypto library. A wrong
// table entry that the key schedule reads changes every later subkey, so the
// known-answer test also checks that every original S-box entry was read.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/PiTables.h"

namespace cipher {
namespace {

// Standard Blowfish (running halves, exchanged every round) over our tables.
class StandardBlowfish {
 public:
  // Runs the standard key schedule. Each P word is XORed with four key bytes read cyclically,
  // first byte most significant. Then P and the S-boxes are replaced two words at a time by
  // enciphering a running block that starts at zero. The key must not be empty, since its index is
  // taken modulo its size.
  explicit StandardBlowfish(const std::vector<std::uint8_t>& key)
      : P_(kBlowfishInitialP), S_(kBlowfishInitialS) {
    std::size_t next = 0;
    for (auto& word : P_) {
      std::uint32_t packed = 0;
      for (int i = 0; i < 4; ++i) {
        // Example: a 1-byte key repeats that byte in all four positions, and an 8-byte key covers
        // two P words per cycle.
        packed = packed << 8 | key[next];
        next = (next + 1) % key.size();
      }
      word ^= packed;
    }
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (std::size_t i = 0; i < P_.size(); i += 2) {
      Encrypt(left, right);
      P_[i] = left;
      P_[i + 1] = right;
    }
    for (std::size_t box = 0; box < 4; ++box) {
      for (std::size_t j = 0; j < 256; j += 2) {
        Encrypt(left, right);
        S_[box][j] = left;
        S_[box][j + 1] = right;
        // Marking each entry as it is written lets Lookup tell initial entries from entries the
        // schedule has already replaced.
        replaced_.set(box * 256 + j);
        replaced_.set(box * 256 + j + 1);
      }
    }
  }

  // Runs sixteen rounds, each XORing the left half with the next P word, feeding F of it into the
  // right half and swapping. The swap after the loop cancels the last round's swap, and P[16] and
  // P[17] then whiten the halves.
  void Encrypt(std::uint32_t& left, std::uint32_t& right) {
    for (int i = 0; i < 16; ++i) {
      left ^= P_[i];
      right ^= F(left);
      std::swap(left, right);
    }
    std::swap(left, right);
    right ^= P_[16];
    left ^= P_[17];
  }

  // Entries of the initial S-boxes that the key schedule read before replacing them.
  const std::bitset<1024>& InitialEntriesRead() const { return initial_read_; }

 private:
  // Records a read only while the entry still holds its initial value; reads after replacement are
  // not counted.
  std::uint32_t Lookup(std::size_t box, std::uint32_t index) {
    if (!replaced_[box * 256 + index]) {
      initial_read_.set(box * 256 + index);
    }
    return S_[box][index];
  }

  // F takes box 0 plus box 1, XOR box 2, plus box 3. The boxes are indexed by the bytes of x from
  // the top down, and the sums wrap modulo 2^32.
  std::uint32_t F(std::uint32_t x) {
    return ((Lookup(0, x >> 24) + Lookup(1, (x >> 16) & 255)) ^ Lookup(2, (x >> 8) & 255)) +
           Lookup(3, x & 255);
  }

  std::array<std::uint32_t, 18> P_;
  std::array<std::array<std::uint32_t, 256>, 4> S_;
  std::bitset<1024> replaced_;
  std::bitset<1024> initial_read_;
};

// Checks the first word of each table, the last P word and the last entry of the fourth box.
TEST(PiTablesTest, HoldThePublishedBlowfishValues) {
  EXPECT_EQ(kBlowfishInitialP[0], 0x243F6A88u);
  EXPECT_EQ(kBlowfishInitialP[17], 0x8979FB1Bu);
  EXPECT_EQ(kBlowfishInitialS[0][0], 0xD1310BA6u);
  EXPECT_EQ(kBlowfishInitialS[1][0], 0x4B7A70E9u);
  EXPECT_EQ(kBlowfishInitialS[2][0], 0xE93D5A68u);
  EXPECT_EQ(kBlowfishInitialS[3][0], 0x3A39CE37u);
  EXPECT_EQ(kBlowfishInitialS[3][255], 0x3AC372E6u);
}

TEST(PiTablesTest, DigestTableIsTheSameDigitsAsBytes) {
  const std::array<std::uint8_t, 6> first{0x24, 0x3F, 0x6A, 0x88, 0x85, 0xA3};
  EXPECT_TRUE(std::equal(first.begin(), first.end(), kDigestInitialTable.begin()));
  // Byte i comes from word i / 4 of P followed by the first S-box, high byte first. The 256 bytes
  // use 64 words: the 18 P words and the first 46 words of the first box.
  for (std::size_t i = 0; i < kDigestInitialTable.size(); ++i) {
    const std::size_t word = i / 4;
    const std::uint32_t digits =
        word < 18 ? kBlowfishInitialP[word] : kBlowfishInitialS[0][word - 18];
    ASSERT_EQ(kDigestInitialTable[i], (digits >> (24 - 8 * (i % 4))) & 0xFF) << "byte " << i;
  }
}

TEST(PiTablesTest, StandardBlowfishOverTheTablesMatchesPublishedVectors) {
  // Schneier's test vectors (Eric Young's set): key, plaintext, ciphertext.
  struct Vector {
    std::uint64_t key, plain, cipher;
  };
  for (const Vector& v : {Vector{0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78},
                          Vector{0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A},
                          Vector{0x0123456789ABCDEF, 0x1111111111111111, 0x61F9C3802281B096},
                          Vector{0xFEDCBA9876543210, 0x0123456789ABCDEF, 0x0ACEAB0FC6A0A28D}}) {
    std::vector<std::uint8_t> key;
    // Unpacks the key into eight bytes, most significant first, matching how the vectors are
    // written.
    for (int shift = 56; shift >= 0; shift -= 8) {
      key.push_back(static_cast<std::uint8_t>(v.key >> shift));
    }
    StandardBlowfish blowfish(key);
    // The high 32 bits of the plaintext are the left half and the low 32 bits the right half.
    auto left = static_cast<std::uint32_t>(v.plain >> 32);
    auto right = static_cast<std::uint32_t>(v.plain);
    blowfish.Encrypt(left, right);
    EXPECT_EQ((std::uint64_t{left} << 32) | right, v.cipher) << std::hex << v.key;
  }
}

TEST(PiTablesTest, StandardBlowfishOverTheTablesMatchesTheCryptoLibrary) {
  std::bitset<1024> read;
  // A fixed linear congruential sequence makes the keys and blocks the same on every run. Bits 16
  // to 23 of each state form the next key byte.
  std::uint32_t seed = 1;
  auto next_byte = [&seed] {
    seed = seed * 1103515245 + 12345;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  // Repeated lengths draw fresh keys from the sequence, and each new key adds its own reads of
  // initial S-box entries toward full coverage.
  for (std::size_t length : {1, 4, 8, 16, 16, 16, 16, 16, 16, 16, 16, 23, 32, 56, 56, 56}) {
    std::vector<std::uint8_t> key(length);
    for (auto& byte : key) {
      byte = next_byte();
    }
    StandardBlowfish ours(key);
    BF_KEY theirs;
    BF_set_key(&theirs, static_cast<int>(key.size()), key.data());
    for (int block = 0; block < 4; ++block) {
      // The block halves are derived from the current seed and the block number, and both
      // implementations receive the same words.
      std::uint32_t left = seed * 2654435761u + block;
      std::uint32_t right = ~left * 40503u;
      // BF_encrypt takes the left half in data[0] and the right half in data[1], and enciphers
      // them in place.
      BF_LONG data[2] = {left, right};
      BF_encrypt(data, &theirs);
      ours.Encrypt(left, right);
      ASSERT_EQ(left, data[0]) << "key length " << length;
      ASSERT_EQ(right, data[1]) << "key length " << length;
    }
    read |= ours.InitialEntriesRead();
  }
  // Coverage is pooled over all keys, and the failure message counts the entries that no key
  // schedule read.
  EXPECT_TRUE(read.all()) << (1024 - read.count()) << " initial S-box entries not checked";
}

}  // namespace
}  // namespace cipher
