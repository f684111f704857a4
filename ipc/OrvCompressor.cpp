/*
 * Encodes byte strings and objects as line-broken Base64 text, with or without zlib, and decodes
 * them back. Compression goes through one reusable deflater per thread. CompressTextIfShorter
 * works out the longest zlib stream whose text would still beat the input. It rejects early by a
 * lower bound and otherwise lets the deflater stop once it passes that length.
 */
#include "ipc/OrvCompressor.h"

#include "base/objects/BaseObject.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/objects/Persistence.h"
#include "ipc/DeflateBound.h"
#include "ipc/IpcTexts.h"
#include "ipc/LineBase64.h"
#include "ipc/ZlibStreams.h"
#include "platform/user32/StringTable.h"

namespace ipc {
namespace {

// Every outgoing packet is compressed once to compare lengths; setting up a zlib stream
// costs more than compressing a short packet, so each thread keeps one and resets it.
ZlibDeflater& ThreadDeflater() {
  thread_local ZlibDeflater deflater;
  return deflater;
}

// The largest zlib stream whose text is still shorter than `textLength` characters.
std::size_t LongestStreamForTextBelow(std::size_t textLength) {
  std::size_t low = 0;
  std::size_t high = textLength;
  while (low < high) {
    // Rounding the middle up keeps low moving forward when high is low + 1, so the loop ends. It
    // finds the largest n with Base64LinesLength(n) < textLength, or 0 when there is none.
    const std::size_t middle = low + (high - low + 1) / 2;
    if (Base64LinesLength(middle) < textLength) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

}  // namespace

void RefuseOversizedBody(std::string_view bytes) {
  if (bytes.size() > kMaxDecompressedSize)
    throw base::EWriteError("A notification cannot carry more than " +
                            std::to_string(kMaxDecompressedSize) + " bytes (" +
                            std::to_string(bytes.size()) + " given)");
}

std::string CompressText(std::string_view bytes) {
  return EncodeBase64Lines(*ThreadDeflater().Compress(bytes));
}

std::optional<std::string> CompressTextIfShorter(std::string_view bytes) {
  const std::size_t limit = LongestStreamForTextBelow(bytes.size());
  // A stream that must be longer than the limit is rejected before any compression work.
  if (ZlibStreamLowerBound(bytes) > limit) {
    return std::nullopt;
  }
  // Passing the limit lets the deflater give up as soon as its output reaches that length.
  std::optional<std::string> stream = ThreadDeflater().Compress(bytes, limit);
  if (!stream) {
    return std::nullopt;
  }
  return EncodeBase64Lines(*stream);
}

std::string DecompressText(std::string_view text) {
  return Inflate(DecodeBase64Lines(text), kMaxDecompressedSize);
}

std::string ObjectToText(const base::TObject* object, bool compressed) {
  if (object == nullptr) {
    return {};
  }
  const auto* persistent = dynamic_cast<const base::TBaseObject*>(object);
  if (persistent == nullptr) {
    throw base::EConvertError(
        base::Format(platform::LoadResString(kSidUnsupportedObjectClass), {object->ClassName()}));
  }
  base::TMemoryStream stream;
  base::SaveObject(stream, persistent);
  const std::string bytes = stream.Bytes();
  RefuseOversizedBody(bytes);
  return compressed ? CompressText(bytes) : EncodeBase64Lines(bytes);
}

std::unique_ptr<base::TObject> TextToObject(std::string_view text, bool compressed,
                                            const ObjectStreamReader& reader) {
  const std::string bytes = compressed ? DecompressText(text) : DecodeBase64Lines(text);
  // A text that decodes to no bytes gives nullptr rather than a read error.
  if (bytes.empty()) {
    return nullptr;
  }
  base::TMemoryStream stream(bytes);
  if (reader) {
    return reader(stream);
  }
  return base::LoadObject(stream);
}

}  // namespace ipc
