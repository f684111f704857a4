// A lower bound on the size of the zlib stream of a short input, computed without
// compressing. Deciding whether a packet goes out compressed needs only to know that
// its compressed text cannot be shorter, and short packets rarely compress; the bound
// settles most of them at a fraction of the cost of running zlib.
#pragma once

#include <cstddef>
#include <string_view>

namespace ipc {

// Inputs longer than this get the trivial bound. The argument assumes zlib writes one
// deflate block, which it does below 16383 symbols; longer packets tend to compress.
inline constexpr std::size_t kMaxBoundedInput = 1024;

// No zlib stream of `input` (RFC 1950, default level, one block) is shorter than this
// many bytes.
std::size_t ZlibStreamLowerBound(std::string_view input);

}  // namespace ipc
