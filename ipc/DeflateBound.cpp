#include "ipc/DeflateBound.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace ipc {
namespace {

// zlib header (2 bytes) and Adler-32 trailer (4 bytes) around the deflate data.
constexpr std::size_t kZlibWrapperBytes = 6;
// A stored block: 3 header bits padded to a byte, LEN and NLEN, then the input.
constexpr std::size_t kStoredBlockOverhead = 5;
constexpr double kBlockHeaderBits = 3;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
// Fixed Huffman codes: literals 0-143 take 8 bits, 144-255 take 9, end of block 7; a
// match takes at least a 7-bit length code and a 5-bit distance code.
constexpr double kFixedEndOfBlockBits = 7;
constexpr double kFixedMinMatchBits = 12;
// Dynamic block header before the code lengths: HLIT, HDIST, HCLEN and at least four
// 3-bit code-length code lengths.
constexpr double kDynamicHeaderBits = 5 + 5 + 4 + 4 * 3;
constexpr int kEndOfBlock = 256;

// Symbol counts reach at most the input length plus the end of block and one per run.
constexpr std::size_t kMaxCount = 2 * kMaxBoundedInput + 2;

// x * log2(x) for the counts an input can produce.
const std::array<double, kMaxCount + 1>& XLog2X() {
  static const auto table = [] {
    std::array<double, kMaxCount + 1> t{};
    for (std::size_t x = 1; x <= kMaxCount; ++x) {
      t[x] = static_cast<double>(x) * std::log2(static_cast<double>(x));
    }
    return t;
  }();
  return table;
}

// A set of byte values.
struct ByteSet {
  std::array<uint64_t, 4> words{};
  void Add(uint8_t v) { words[v >> 6] |= uint64_t{1} << (v & 63); }
  bool Has(int v) const { return (words[v >> 6] >> (v & 63)) & 1; }
  // Whether every value in [from, to) is a member, 0 <= from <= to <= 256.
  bool HasAllIn(int from, int to) const {
    for (int word = from >> 6; word < 4 && word * 64 < to; ++word) {
      uint64_t wanted = ~uint64_t{0};
      const int low = from - word * 64;
      const int high = to - word * 64;
      if (low > 0) {
        wanted &= ~uint64_t{0} << low;
      }
      if (high < 64) {
        wanted &= (uint64_t{1} << high) - 1;
      }
      if ((words[word] & wanted) != wanted) {
        return false;
      }
    }
    return true;
  }
  // Calls fn with each member in ascending order.
  template <class Fn>
  void ForEach(Fn fn) const {
    for (int word = 0; word < 4; ++word) {
      for (uint64_t bits = words[word]; bits != 0; bits &= bits - 1) {
        fn(word * 64 + std::countr_zero(bits));
      }
    }
  }
};

// Marks each position whose three bytes occurred at an earlier position. A match that
// covers position i starts at some s <= i and copies from before s, so one of the
// 3-byte strings at i-2, i-1 or i repeats an earlier one; a position without such a
// string is certainly a literal.
void MarkRepeatedTriples(std::string_view input, std::array<bool, kMaxBoundedInput>& repeated) {
  std::fill_n(repeated.begin(), input.size(), false);
  if (input.size() < kMinMatch) {
    return;
  }
  const std::size_t triples = input.size() - kMinMatch + 1;
  std::size_t slots = 16;
  while (slots < 2 * triples) {
    slots *= 2;
  }
  constexpr uint32_t kEmpty = 0xFFFFFFFF;  // triples are 24-bit
  std::array<uint32_t, 2 * kMaxBoundedInput> seen;
  std::fill_n(seen.begin(), slots, kEmpty);
  for (std::size_t t = 0; t < triples; ++t) {
    const uint32_t triple = static_cast<uint32_t>(static_cast<uint8_t>(input[t])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(input[t + 1])) << 8 |
                            static_cast<uint8_t>(input[t + 2]);
    std::size_t slot = (triple * 2654435761u) & (slots - 1);
    while (seen[slot] != kEmpty && seen[slot] != triple) {
      slot = (slot + 1) & (slots - 1);
    }
    repeated[t] = seen[slot] == triple;
    seen[slot] = triple;
  }
}

// Fewest bits for a run of `length` positions a match may cover: literals of at least
// 8 bits or matches of at least 12 bits covering up to 258 positions.
double RunBits(std::size_t length) {
  if (length == 1) {
    return 8;
  }
  if (length <= kMaxMatch) {
    return kFixedMinMatchBits;
  }
  return 8.0 * static_cast<double>((length + kMaxMatch - 1) / kMaxMatch);
}

// Fewest bits for the code lengths of literals 0-255 and the end of block, where the
// certain literals have a non-zero length, values that never occur have zero, and
// values a match may cover have either. A run of zeros needs a code of its own (at least
// 1 bit); a non-zero length costs at least 1 bit right after a zero and at least half a
// bit otherwise, as part of a repeat (a 3-bit code for 3 to 6 copies of the length
// before it).
double CodeLengthBits(const ByteSet& literals, const ByteSet& unknown) {
  double bits = 0;
  int previous = -1;
  auto add = [&](int value) {
    if (!unknown.HasAllIn(previous + 1, value)) {
      bits += 1;
    }
    const bool afterZero = value == 0 || (value - 1 != previous && !unknown.Has(value - 1));
    bits += afterZero ? 1 : 0.5;
    previous = value;
  };
  literals.ForEach(add);
  add(kEndOfBlock);
  return bits;
}

}  // namespace

std::size_t ZlibStreamLowerBound(std::string_view input) {
  const std::size_t n = input.size();
  if (n > kMaxBoundedInput) {
    return kZlibWrapperBytes;
  }
  std::array<bool, kMaxBoundedInput> repeated;
  MarkRepeatedTriples(input, repeated);

  std::array<uint16_t, 256> literalCounts{};
  ByteSet literals;
  ByteSet reachable;  // values at positions a match may cover
  double fixedBits = kBlockHeaderBits + kFixedEndOfBlockBits;
  std::size_t runs = 0;
  std::size_t runLength = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    const bool literal =
        i < n && !repeated[i] && !(i >= 1 && repeated[i - 1]) && !(i >= 2 && repeated[i - 2]);
    if (i < n && !literal) {
      reachable.Add(static_cast<uint8_t>(input[i]));
      ++runLength;
      continue;
    }
    if (runLength > 0) {
      fixedBits += RunBits(runLength);
      ++runs;
      runLength = 0;
    }
    if (literal) {
      const auto value = static_cast<uint8_t>(input[i]);
      ++literalCounts[value];
      literals.Add(value);
      fixedBits += value < 144 ? 8 : 9;
    }
  }

  // Dynamic block: by Kraft's inequality no prefix code spends fewer bits than the
  // entropy of the symbol counts: the certain literals and the end of block, each run
  // counted as one more use of the most frequent symbol (the cheapest it could be).
  ByteSet unknown;
  for (int word = 0; word < 4; ++word) {
    unknown.words[word] = reachable.words[word] & ~literals.words[word];
  }
  const auto& xlog2x = XLog2X();
  std::size_t total = 1 + runs;
  std::size_t largest = 1;
  double sumXLog2X = 0;
  literals.ForEach([&](int value) {
    const std::size_t count = literalCounts[value];
    total += count;
    largest = std::max(largest, count);
    sumXLog2X += xlog2x[count];
  });
  // The end of block counts 1 (x log x = 0); the largest count takes the runs.
  sumXLog2X += xlog2x[largest + runs] - xlog2x[largest];
  const double entropyBits = std::max(0.0, xlog2x[total] - sumXLog2X - 1e-6 * double(total));
  const double dynamicBits =
      kBlockHeaderBits + kDynamicHeaderBits + CodeLengthBits(literals, unknown) + entropyBits;

  const double bits = std::min(fixedBits, dynamicBits);
  const auto deflateBytes = static_cast<std::size_t>(std::ceil(bits / 8));
  return std::min(kZlibWrapperBytes + deflateBytes, kZlibWrapperBytes + kStoredBlockOverhead + n);
}

}  // namespace ipc
