/*
 * Wraps zlib for compression with an output cap and for inflation with a size bound. ZlibDeflater
 * owns one initialised deflate stream, which Compress resets and reuses. Both directions hand zlib
 * at most kMaxPiece bytes at a time. Inflate builds a new stream on each call and grows its output
 * piece by piece. It throws as soon as the output passes maxOutput or the data turns out damaged
 * or cut short. Memory errors from zlib become std::bad_alloc, and other failures become base
 * stream or read errors.
 */
#include "ipc/ZlibStreams.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "base/Exceptions.h"

namespace ipc {
namespace {

// zlib counts in 32-bit units; longer inputs and outputs go through in pieces.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
// Inflated output is collected in pieces of this size.
constexpr std::size_t kInflatePiece = 16384;

Bytef* BytesOf(const char* data) {
  // zlib takes input through a pointer that is not declared const; it only reads through next_in.
  return reinterpret_cast<Bytef*>(const_cast<char*>(data));
}

std::string ZlibMessage(const z_stream& stream, int code) {
  // zlib's own message is used when it set one; otherwise the generic text for the return code.
  return stream.msg != nullptr ? stream.msg : zError(code);
}

class InflateStream {
 public:
  InflateStream() {
    int code = inflateInit(&stream_);
    if (code == Z_MEM_ERROR) {
      throw std::bad_alloc();
    }
    if (code != Z_OK) {
      throw base::EStreamError("Decompression error: " + ZlibMessage(stream_, code));
    }
  }
  ~InflateStream() { inflateEnd(&stream_); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  z_stream& operator*() { return stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

void ZlibDeflater::Deleter::operator()(z_stream_s* stream) const {
  deflateEnd(stream);
  delete stream;
}

ZlibDeflater::ZlibDeflater() {
  auto stream = std::make_unique<z_stream>();
  int code = deflateInit(stream.get(), Z_DEFAULT_COMPRESSION);
  if (code == Z_MEM_ERROR) {
    throw std::bad_alloc();
  }
  if (code != Z_OK) {
    throw base::EStreamError("Compression error: " + ZlibMessage(*stream, code));
  }
  // Ownership passes to stream_ only after a successful init, so the Deleter never calls
  // deflateEnd on a stream that was not initialised.
  stream_.reset(stream.release());
}

ZlibDeflater::~ZlibDeflater() = default;

std::optional<std::string> ZlibDeflater::Compress(std::string_view input, std::size_t limit) {
  z_stream& stream = *stream_;
  deflateReset(&stream);
  // Capping by deflateBound keeps the buffer no larger than any finished stream needs; a smaller
  // limit makes the buffer the cut-off.
  const std::size_t capacity = std::min<std::size_t>(limit, deflateBound(&stream, input.size()));
  std::string output(capacity, '\0');
  std::size_t produced = 0;
  std::size_t consumed = 0;
  for (;;) {
    const auto inPiece = static_cast<uInt>(std::min(input.size() - consumed, kMaxPiece));
    const auto outPiece = static_cast<uInt>(std::min(capacity - produced, kMaxPiece));
    stream.next_in = BytesOf(input.data() + consumed);
    stream.avail_in = inPiece;
    stream.next_out = BytesOf(output.data() + produced);
    stream.avail_out = outPiece;
    // Z_FINISH is sent only with the last input piece; earlier pieces use Z_NO_FLUSH.
    const bool lastPiece = consumed + inPiece == input.size();
    const int code = deflate(&stream, lastPiece ? Z_FINISH : Z_NO_FLUSH);
    // Progress is taken from what zlib left unused, so a partly consumed piece is resumed on the
    // next pass.
    consumed += inPiece - stream.avail_in;
    produced += outPiece - stream.avail_out;
    if (code == Z_STREAM_END) {
      output.resize(produced);
      return output;
    }
    // Z_BUF_ERROR only means no progress was possible in this call and is not treated as an error.
    if (code != Z_OK && code != Z_BUF_ERROR) {
      throw base::EStreamError("Compression error: " + ZlibMessage(stream, code));
    }
    // The output is full and the stream not finished: it is longer than the limit
    // (deflateBound is never exceeded, so this only happens below it).
    if (produced == capacity) {
      return std::nullopt;
    }
  }
}

std::string Inflate(std::string_view input, std::size_t maxOutput) {
  if (input.empty()) {
    return {};
  }
  InflateStream inflater;
  z_stream& stream = *inflater;
  std::string output;
  std::size_t consumed = 0;
  for (;;) {
    const auto inPiece = static_cast<uInt>(std::min(input.size() - consumed, kMaxPiece));
    stream.next_in = BytesOf(input.data() + consumed);
    stream.avail_in = inPiece;
    // One byte past the bound is enough to know it was passed: inflating stops there.
    const std::size_t before = output.size();
    // Example: with maxOutput 65536 and 65530 bytes already out, the piece is 7 bytes. Filling all
    // 7 makes 65537, which throws.
    const std::size_t piece = std::min(kInflatePiece, maxOutput + 1 - before);
    output.resize(before + piece);
    stream.next_out = BytesOf(output.data() + before);
    stream.avail_out = static_cast<uInt>(piece);
    const int code = inflate(&stream, Z_NO_FLUSH);
    consumed += inPiece - stream.avail_in;
    // Shrinks the output back to the bytes inflate actually wrote.
    output.resize(before + piece - stream.avail_out);
    if (output.size() > maxOutput) {
      throw base::EReadError("Decompressed data exceeds " + std::to_string(maxOutput) + " bytes");
    }
    switch (code) {
      case Z_STREAM_END:
        return output;
      case Z_OK:
        break;
      case Z_BUF_ERROR:
        // No progress: all input is used up and the stream has not ended.
        if (consumed == input.size()) {
          throw base::EReadError("Compressed data ends early");
        }
        // Input beyond the current piece remains, so the next pass supplies it.
        break;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:
        throw base::EReadError("Compressed data is damaged: " + ZlibMessage(stream, code));
    }
  }
}

}  // namespace ipc
