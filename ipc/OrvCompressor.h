// The packet codec: byte strings and persistent objects as 7-bit text (zlib, then
// Base64 in lines of 76 characters) and back. The notification packet uses it for its
// compressed body and for the object it carries.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Classes.h"
#include "base/objects/Stream.h"

namespace ipc {

// The most a packet body or an attached object may hold. A notification travels in one
// datagram, whose plain form carries fewer than 65507 bytes, so nothing a real copy sends
// is larger; inflating stops with an error as soon as it passes this, so a small hostile
// body (zlib inflates up to about 1000 times) cannot make a receiver allocate or work more.
// Senders refuse what receivers would refuse.
inline constexpr std::size_t kMaxDecompressedSize = std::size_t{64} << 10;

// base::EWriteError when bytes are longer than kMaxDecompressedSize.
void RefuseOversizedBody(std::string_view bytes);

// Line-broken Base64 of the zlib stream (default level) of `bytes`.
std::string CompressText(std::string_view bytes);

// CompressText of `bytes` when that text is strictly shorter than `bytes`, else
// nothing. Stops compressing as soon as the text cannot be shorter.
std::optional<std::string> CompressTextIfShorter(std::string_view bytes);

// The bytes back from CompressText's text; "" for a text without Base64 characters.
// base::EReadError when the text is not line-broken Base64 of a whole zlib stream or
// inflates past kMaxDecompressedSize.
std::string DecompressText(std::string_view text);

// An object in text form: the object stream ("TPF0" and the object record) of a
// persistent object, compressed with CompressText or as plain line-broken Base64.
// "" for no object. Any other class raises base::EConvertError with the string-table
// text kSidUnsupportedObjectClass and nothing is written; an object stream longer than
// kMaxDecompressedSize raises base::EWriteError.
std::string ObjectToText(const base::TObject* object, bool compressed);

// Reads one object from a stream that stands at the first decoded byte.
using ObjectStreamReader = std::function<std::unique_ptr<base::TObject>(base::TStream&)>;

// The object back from ObjectToText's text; nullptr when the decoded bytes are empty.
// Without a reader the object stream is read (signature, then one record). Errors of
// decoding and reading pass to the caller.
std::unique_ptr<base::TObject> TextToObject(std::string_view text, bool compressed,
                                            const ObjectStreamReader& reader = {});

}  // namespace ipc
