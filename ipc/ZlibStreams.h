// zlib streams as owned objects: each holds one initialised zlib stream for its whole
// life, so a deflater can compress packet after packet without setting zlib up again.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct z_stream_s;

namespace ipc {

// One zlib stream (RFC 1950) per call, at zlib's default compression level.
class ZlibDeflater {
 public:
  ZlibDeflater();
  ~ZlibDeflater();
  ZlibDeflater(const ZlibDeflater&) = delete;
  ZlibDeflater& operator=(const ZlibDeflater&) = delete;

  // The zlib stream of `input`, or nothing as soon as it is known to need more than
  // `limit` bytes: a caller that only wants a short enough result stops early.
  std::optional<std::string> Compress(std::string_view input,
                                      std::size_t limit = std::numeric_limits<std::size_t>::max());

 private:
  struct Deleter {
    void operator()(z_stream_s* stream) const;
  };
  std::unique_ptr<z_stream_s, Deleter> stream_;
};

// Inflates one zlib stream. base::EReadError when the stream is damaged, ends before
// its end mark, or would inflate to more than `maxOutput` bytes; bytes after the end
// mark are ignored, and empty input inflates to "".
std::string Inflate(std::string_view input, std::size_t maxOutput);

}  // namespace ipc
