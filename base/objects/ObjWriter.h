// Writes object streams. The primitives are public so other byte formats built from
// the same values (the notification payload, the packet codec) write through them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/objects/ValueTags.h"
#include "base/Variant.h"

namespace base {

class TStream;
class TBaseObject;

class TObjWriter {
 public:
  explicit TObjWriter(TStream& stream);
  // Flushes what is buffered; a failure there is lost, so call FlushBuffer to see it.
  ~TObjWriter();
  TObjWriter(const TObjWriter&) = delete;
  TObjWriter& operator=(const TObjWriter&) = delete;

  // Hands buffered bytes to the stream (EWriteError when the stream takes fewer).
  void FlushBuffer();

  // --- primitives ---
  void Write(const void* data, size_t size);
  void WriteValue(ValueTag tag);
  void WriteSignature();  // "TPF0"
  // Length byte 0..254 and bytes, or 0xFF, 4-byte length and bytes.
  void WriteShortName(std::string_view name);
  // Tag Int8, Int16 or Int32 by the smallest range that holds the value.
  void WriteInteger(int32_t value);
  // As WriteInteger inside the 32-bit range, else tag Int64 and 8 bytes.
  void WriteInteger64(int64_t value);
  // Tag String (1-byte length) up to 255 bytes, else LString; bytes as they are.
  void WriteAnsiString(std::string_view bytes);
  // A text: with any byte >= 0x80, tag Utf8String and its UTF-8 form (as WriteAnsiString
  // when it is not text in the system code page); otherwise as WriteAnsiString.
  void WriteString(std::string_view text);
  void WriteBoolean(bool value);                    // tag False or True
  void WriteFloat(long double value);               // tag Extended, 10 bytes
  void WriteSingle(float value);                    // tag Single, 4 bytes
  void WriteDate(double value);                     // tag Date, 8 bytes
  void WriteBinary(const void* data, size_t size);  // tag Binary, 4-byte size, bytes
  void WriteListBegin() { WriteValue(ValueTag::List); }
  void WriteListEnd() { WriteValue(ValueTag::Null); }
  // List tag, type code, value, end of list.
  void WriteVariant(const Variant& value);

  // --- objects ---
  // One object record: class name, object name, fields, 0x00, sub-objects, 0x00; for
  // no object a single 0x00.
  void WriteObject(const TBaseObject* object, std::string_view name);

 private:
  void WriteVariantValue(const Variant& value, uint16_t type);

  TStream& stream_;
  std::array<uint8_t, 4096> buffer_{};
  size_t used_ = 0;
};

}  // namespace base
