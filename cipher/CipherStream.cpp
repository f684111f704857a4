/*
 * Splits a byte string into whole 8-byte blocks and passes each through BlowfishBlock, using one
 * context keyed once by BlowfishInit. Blocks are handled independently, with no value carried from
 * one block to the next. Enciphering always appends one final block. That block holds the leftover
 * input bytes, then zeros, and its last byte holds the leftover count, 0 to 7. Deciphering
 * reverses every whole block except the last. It then deciphers the last whole block and keeps
 * only as many bytes as its count byte names.
 */
#include "cipher/CipherStream.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "base/Exceptions.h"
#include "cipher/Blowfish.h"

namespace cipher {
namespace {

constexpr std::size_t kBlockSize = 8;
// The count byte sits at index 7. A remainder is at most 7 because 8 leftover bytes would form a
// whole block, so the count always fits beside the data.
constexpr std::size_t kCountByte = kBlockSize - 1;

using Block = std::array<std::uint8_t, kBlockSize>;

[[noreturn]] void ThrowInvalidFormat() {
  throw base::ECipherError("Invalid file format");
}

Block ReadBlock(std::string_view in, std::size_t offset, std::size_t size) {
  Block block{};
  std::copy_n(in.begin() + offset, size, block.begin());
  return block;
}

void AppendBlock(std::string& out, const Block& block, std::size_t size) {
  out.append(reinterpret_cast<const char*>(block.data()), size);
}

}  // namespace

std::string CipherStream(std::string_view in, const CipherKey& key, bool encrypt) {
  BlowfishContext context;
  BlowfishInit(context, key);

  const std::size_t whole_blocks = in.size() / kBlockSize;
  // Deciphering needs at least the count block. Checking here also keeps whole_blocks - 1 below
  // from wrapping around to a huge value.
  if (!encrypt && whole_blocks == 0) {
    ThrowInvalidFormat();
  }
  // Enciphering adds a last block for the remainder; deciphering takes its last
  // whole block as that block.
  const std::size_t plain_blocks = encrypt ? whole_blocks : whole_blocks - 1;

  std::string out;
  // Enciphering writes exactly whole_blocks + 1 blocks, and deciphering never writes more, so one
  // reservation covers both directions.
  out.reserve((whole_blocks + 1) * kBlockSize);
  for (std::size_t i = 0; i < plain_blocks; ++i) {
    Block block = ReadBlock(in, i * kBlockSize, kBlockSize);
    BlowfishBlock(context, block, encrypt);
    AppendBlock(out, block, kBlockSize);
  }

  const std::size_t last_offset = plain_blocks * kBlockSize;
  if (encrypt) {
    // Example: 11 input bytes give one plain block, then a count of 3. The last block is the 3
    // bytes, four zeros and 3, and the output is 16 bytes.
    const std::size_t count = in.size() - last_offset;
    Block block = ReadBlock(in, last_offset, count);
    block[kCountByte] = static_cast<std::uint8_t>(count);
    BlowfishBlock(context, block, true);
    AppendBlock(out, block, kBlockSize);
  } else {
    Block block = ReadBlock(in, last_offset, kBlockSize);
    BlowfishBlock(context, block, false);
    const std::size_t count = block[kCountByte];
    // Without this check, a count above 7 would append the count byte itself, or read past the
    // 8-byte block.
    if (count > kCountByte) {
      ThrowInvalidFormat();
    }
    AppendBlock(out, block, count);
  }
  return out;
}

}  // namespace cipher
