/*
 * Writes object streams through a 4096-byte buffer that Write fills and FlushBuffer hands to the
 * stream, so bytes reach the stream only when the buffer fills, FlushBuffer is called or the
 * writer is destroyed. Each typed primitive emits one ValueTag byte and then its payload copied
 * from memory in native byte order. WriteObject builds a record from these primitives: both names,
 * the first-pass fields through FieldWriter, a terminator, the sub-objects through
 * SubObjectWriter, and a second terminator, with the object's BeforeWrite and AfterWrite hooks
 * around them.
 */
#include "base/objects/ObjWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "base/objects/BaseObject.h"
#include "base/Exceptions.h"
#include "base/FieldNames.h"
#include "base/objects/FieldValues.h"
#include "base/objects/ObjStreamText.h"
#include "base/objects/Stream.h"

namespace base {

// Payloads are copied straight from memory, as in Write(&value, 4), so the native layout has to be
// the stream layout.
static_assert(std::endian::native == std::endian::little, "streams are little-endian");
static_assert(std::numeric_limits<long double>::digits == 64, "long double must be 80-bit");

TObjWriter::TObjWriter(TStream& stream) : stream_(stream) {}

TObjWriter::~TObjWriter() {
  try {
    FlushBuffer();
  } catch (const Exception&) {
    // Reported to callers that flush explicitly; a destructor must not throw.
  }
}

void TObjWriter::FlushBuffer() {
  // used_ is reset before the stream is asked to write, so when WriteBuffer raises, the buffered
  // bytes are dropped and the destructor does not try them again.
  size_t used = std::exchange(used_, 0);
  stream_.WriteBuffer(buffer_.data(), used);
}

void TObjWriter::Write(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (used_ == buffer_.size()) {
      FlushBuffer();
    }
    // The buffer is flushed only when full; with 4000 bytes used, 200 new bytes go in as 96, then
    // a flush, then 104.
    size_t n = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
}

void TObjWriter::WriteValue(ValueTag tag) {
  auto byte = static_cast<uint8_t>(tag);
  Write(&byte, 1);
}

void TObjWriter::WriteSignature() {
  Write(kStreamSignature.data(), kStreamSignature.size());
}

void TObjWriter::WriteShortName(std::string_view name) {
  // Names shorter than the long-name mark fit the single length byte; names of the mark's length
  // or longer take the mark followed by a 4-byte length.
  if (name.size() < kLongNameMark) {
    auto length = static_cast<uint8_t>(name.size());
    Write(&length, 1);
  } else {
    uint8_t mark = kLongNameMark;
    auto length = static_cast<uint32_t>(name.size());
    Write(&mark, 1);
    Write(&length, 4);
  }
  Write(name.data(), name.size());
}

void TObjWriter::WriteInteger(int32_t value) {
  // The smallest encoding that holds the value: 100 is Int8 with 1 byte, 200 or -129 is Int16 with
  // 2, and 40000 is Int32 with 4.
  if (value >= -128 && value <= 127) {
    WriteValue(ValueTag::Int8);
    auto v = static_cast<int8_t>(value);
    Write(&v, 1);
  } else if (value >= -32768 && value <= 32767) {
    WriteValue(ValueTag::Int16);
    auto v = static_cast<int16_t>(value);
    Write(&v, 2);
  } else {
    WriteValue(ValueTag::Int32);
    Write(&value, 4);
  }
}

void TObjWriter::WriteInteger64(int64_t value) {
  if (value >= std::numeric_limits<int32_t>::min() &&
      value <= std::numeric_limits<int32_t>::max()) {
    WriteInteger(static_cast<int32_t>(value));
  } else {
    WriteValue(ValueTag::Int64);
    Write(&value, 8);
  }
}

void TObjWriter::WriteAnsiString(std::string_view bytes) {
  if (bytes.size() <= kMaxShortStringLength) {
    WriteValue(ValueTag::String);
    auto length = static_cast<uint8_t>(bytes.size());
    Write(&length, 1);
  } else {
    WriteValue(ValueTag::LString);
    auto length = static_cast<uint32_t>(bytes.size());
    Write(&length, 4);
  }
  Write(bytes.data(), bytes.size());
}

void TObjWriter::WriteString(std::string_view text) {
  // ASCII reads the same in every code page, so it stays a plain String or LString; only text with
  // a high byte is converted, and text that does not convert falls through to its raw bytes.
  bool ascii = std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    if (std::optional<std::string> utf8 = StreamTextToUtf8(text)) {
      WriteValue(ValueTag::Utf8String);
      auto length = static_cast<uint32_t>(utf8->size());
      Write(&length, 4);
      Write(utf8->data(), utf8->size());
      return;
    }
  }
  WriteAnsiString(text);
}

void TObjWriter::WriteBoolean(bool value) {
  WriteValue(value ? ValueTag::True : ValueTag::False);
}

void TObjWriter::WriteFloat(long double value) {
  WriteValue(ValueTag::Extended);
  Write(&value, kExtendedSize);
}

void TObjWriter::WriteSingle(float value) {
  WriteValue(ValueTag::Single);
  Write(&value, 4);
}

void TObjWriter::WriteDate(double value) {
  WriteValue(ValueTag::Date);
  Write(&value, 8);
}

void TObjWriter::WriteBinary(const void* data, size_t size) {
  WriteValue(ValueTag::Binary);
  auto length = static_cast<uint32_t>(size);
  Write(&length, 4);
  Write(data, size);
}

void TObjWriter::WriteVariant(const Variant& value) {
  WriteListBegin();
  WriteInteger(value.type);
  WriteVariantValue(value, value.type);
  WriteListEnd();
}

void TObjWriter::WriteVariantValue(const Variant& value, uint16_t type) {
  // An array stores its dimension count, each low and high bound, and then its elements in order,
  // each as a bare value of the element type with no type code of its own.
  if ((type & varArray) != 0) {
    size_t count = 1;
    for (const auto& [low, high] : value.bounds) {
      // A dimension whose high bound is below its low bound holds nothing; bounds {0,2} and {1,1}
      // give 3 x 1 = 3, which must equal items.size(), and an array with no bounds at all is
      // refused as well.
      count *= high >= low ? static_cast<size_t>(high - low) + 1 : 0;
    }
    if (value.bounds.empty() || count != value.items.size()) {
      throw EWriteError("Variant array bounds do not match its elements");
    }
    WriteInteger(static_cast<int32_t>(value.bounds.size()));
    for (const auto& [low, high] : value.bounds) {
      WriteInteger(low);
      WriteInteger(high);
    }
    for (const Variant& item : value.items) {
      WriteVariantValue(item, type & varTypeMask);
    }
    return;
  }
  switch (type) {
    case varEmpty:
    case varNull:
      break;
    case varSmallint:
    case varInteger:
    case varByte:
      WriteInteger(static_cast<int32_t>(value.integer));
      break;
    case varSingle:
    case varDouble:
    case varDate:
      WriteFloat(value.real);
      break;
    case varCurrency:
      // Currency is held in integer as the amount times 10000, so 123456 is written as the float
      // 12.3456.
      WriteFloat(static_cast<long double>(value.integer) / 10000);
      break;
    case varOleStr:
    case varString:
      WriteString(value.text);
      break;
    case varBoolean:
      WriteBoolean(value.integer != 0);
      break;
    case varVariant:
      // A nested variant writes its own list, type code and value; with no item, a default Variant
      // is written in its place.
      WriteVariant(value.items.empty() ? Variant() : value.items.front());
      break;
    case varAny:
      WriteBinary(value.raw.data(), value.raw.size());
      break;
    default:
      throw EWriteError("Variant type " + std::to_string(type) + " cannot be written");
  }
}

namespace {

class FieldWriter : public FieldVisitor {
 public:
  explicit FieldWriter(TObjWriter& writer) : writer_(writer) {}
  void Visit(const FieldDecl& field) override {
    // Only first-pass kinds are written here, as name and value; the others wait for
    // SubObjectWriter, so every plain field comes before the first terminator.
    if (field.hasValue && IsFirstPassKind(field.kind)) {
      writer_.WriteShortName(StreamFieldName(field.name));
      WriteFieldValue(writer_, field);
    }
  }

 private:
  TObjWriter& writer_;
};

class SubObjectWriter : public FieldVisitor {
 public:
  explicit SubObjectWriter(TObjWriter& writer) : writer_(writer) {}
  void Visit(const FieldDecl& field) override {
    if (field.hasValue && !IsFirstPassKind(field.kind)) {
      WriteFieldObject(writer_, field);
    }
  }

 private:
  TObjWriter& writer_;
};

}  // namespace

void TObjWriter::WriteObject(const TBaseObject* object, std::string_view name) {
  if (object == nullptr) {
    WriteValue(ValueTag::Null);
    return;
  }
  auto& mutableObject = const_cast<TBaseObject&>(*object);  // hooks may prepare state
  WriteShortName(object->GetClassName());
  WriteShortName(name);
  mutableObject.BeforeWrite(*this);
  FieldWriter fields(*this);
  object->EnumerateFields(fields);
  // This terminator ends the field list and the one after the sub-objects ends the record, so an
  // object with nothing to write is its two names and two 0x00 bytes.
  WriteListEnd();
  SubObjectWriter subObjects(*this);
  object->EnumerateFields(subObjects);
  WriteListEnd();
  mutableObject.AfterWrite(*this);
}

}  // namespace base
