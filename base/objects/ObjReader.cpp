/*
 * Reads the binary object stream of TBaseObject records through a buffer laid over a TStream.
 * ReadObject takes a record's class name, creates that class from the registry, passes over the
 * object name and reads two sections, each ended by a Null tag. The first holds name-value pairs,
 * matched to declared fields by running the object's DefineFields with a FieldReader; the second
 * holds nested records, matched the same way. Anything unmatched is skipped. Lengths are checked
 * against the bytes left in the stream, NestingGuard bounds the depth of recursion, and empty list
 * positions draw on one shared allowance.
 */
#include "base/objects/ObjReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/AsciiCase.h"
#include "base/objects/BaseObject.h"
#include "base/ClassRegistry.h"
#include "base/Exceptions.h"
#include "base/FieldNames.h"
#include "base/objects/FieldValues.h"
#include "base/objects/ObjStreamText.h"
#include "base/objects/Stream.h"

namespace base {
namespace {}  // namespace

// Bounds recursion through nested records and list values, so a hostile stream cannot
// exhaust the stack.
class TObjReader::NestingGuard {
 public:
  // The depth is undone before throwing because the destructor never runs for a constructor that
  // throws.
  explicit NestingGuard(TObjReader& reader) : reader_(reader) {
    if (++reader_.depth_ > kMaxObjectNesting) {
      --reader_.depth_;
      throw EReadError("Objects nested too deeply");
    }
  }
  ~NestingGuard() { --reader_.depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  TObjReader& reader_;
};

// The blank allowance is the number of bytes left after the start plus kFreeBlankPositions: with
// 100 bytes left, 100 + kFreeBlankPositions empty positions may be charged over the whole read.
TObjReader::TObjReader(TStream& stream)
    : stream_(stream),
      bufferStart_(stream.Position()),
      blankAllowance_(static_cast<uint64_t>(std::max<int64_t>(0, stream.Size() - bufferStart_)) +
                      kFreeBlankPositions) {}

// The buffer may have read ahead, so the stream is put back at the first byte not consumed, where
// a caller that goes on using the stream expects to be.
TObjReader::~TObjReader() {
  stream_.SetPosition(Position());
}

void TObjReader::InvalidValue() {
  throw EReadError(std::string(kInvalidPropertyValue));
}

int64_t TObjReader::Position() const {
  return bufferStart_ + static_cast<int64_t>(bufferPos_);
}

void TObjReader::SetPosition(int64_t position) {
  // A target inside the buffered bytes, including their end, only moves bufferPos_. Any other
  // target seeks the stream and empties the buffer, so the next Read refills from there.
  if (position >= bufferStart_ && position <= bufferStart_ + static_cast<int64_t>(bufferEnd_)) {
    bufferPos_ = static_cast<size_t>(position - bufferStart_);
    return;
  }
  stream_.SetPosition(position);
  bufferStart_ = position;
  bufferPos_ = bufferEnd_ = 0;
}

int64_t TObjReader::Remaining() const {
  return std::max<int64_t>(0, stream_.Size() - Position());
}

void TObjReader::CheckRemaining(uint64_t count) const {
  // Callers check a length taken from the stream before it sizes an allocation, so an oversized
  // length throws instead of allocating.
  if (count > static_cast<uint64_t>(Remaining())) {
    throw EReadError(std::string(kStreamReadError));
  }
}

void TObjReader::ChargeBlankPositions(uint64_t count) {
  if (count > blankAllowance_) {
    throw EReadError("Too many empty list positions");
  }
  blankAllowance_ -= count;
}

// Runs only once the buffer is used up, so adding bufferEnd_ moves bufferStart_ to the byte just
// past it. After a seek bufferEnd_ is 0 and the start stays put. A stream with nothing left
// throws.
void TObjReader::FillBuffer() {
  bufferStart_ += static_cast<int64_t>(bufferEnd_);
  bufferPos_ = bufferEnd_ = 0;
  bufferEnd_ = stream_.Read(buffer_.data(), buffer_.size());
  if (bufferEnd_ == 0) {
    throw EReadError(std::string(kStreamReadError));
  }
}

void TObjReader::Read(void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  // Copies in chunks and refills as the buffer drains; a stream that ends partway throws, leaving
  // data partly filled.
  while (size > 0) {
    if (bufferPos_ == bufferEnd_) {
      FillBuffer();
    }
    size_t n = std::min(size, bufferEnd_ - bufferPos_);
    std::memcpy(bytes, buffer_.data() + bufferPos_, n);
    bufferPos_ += n;
    bytes += n;
    size -= n;
  }
}

ValueTag TObjReader::ReadValue() {
  uint8_t tag = 0;
  Read(&tag, 1);
  return static_cast<ValueTag>(tag);
}

ValueTag TObjReader::NextValue() {
  ValueTag tag = ReadValue();
  --bufferPos_;  // the byte just read is still in the buffer
  return tag;
}

void TObjReader::ReadListBegin() {
  if (ReadValue() != ValueTag::List) {
    InvalidValue();
  }
}

void TObjReader::ReadListEnd() {
  if (ReadValue() != ValueTag::Null) {
    InvalidValue();
  }
}

void TObjReader::ReadSignature() {
  char signature[4] = {};
  Read(signature, sizeof signature);
  if (std::string_view(signature, 4) != kStreamSignature) {
    throw EReadError(std::string(kInvalidStreamFormat));
  }
}

std::string TObjReader::ReadShortName() {
  uint8_t mark = 0;
  Read(&mark, 1);
  uint32_t length = mark;
  // A mark equal to kLongNameMark is followed by a 32-bit length; any other mark is the length
  // itself. Either way the length is checked against the stream before the string is made.
  if (mark == kLongNameMark) {
    Read(&length, 4);
  }
  CheckRemaining(length);
  std::string name(length, '\0');
  Read(name.data(), length);
  return name;
}

int32_t TObjReader::ReadInteger() {
  // Accepts only the three integer tags and sign-extends them to 32 bits; any other tag, Int64
  // included, is invalid.
  switch (ReadValue()) {
    case ValueTag::Int8: {
      int8_t v = 0;
      Read(&v, 1);
      return v;
    }
    case ValueTag::Int16: {
      int16_t v = 0;
      Read(&v, 2);
      return v;
    }
    case ValueTag::Int32: {
      int32_t v = 0;
      Read(&v, 4);
      return v;
    }
    default:
      InvalidValue();
  }
}

int64_t TObjReader::ReadInt64() {
  // Peeking leaves the tag unread, so the fallback reads it itself; an Int64 tag is consumed here.
  if (NextValue() != ValueTag::Int64) {
    return ReadInteger();
  }
  ReadValue();
  int64_t v = 0;
  Read(&v, 8);
  return v;
}

std::string TObjReader::ReadString() {
  ValueTag tag = ReadValue();
  uint32_t length = 0;
  // String carries a 1-byte length, while LString and Utf8String carry a 4-byte one. WString
  // counts UTF-16 units, so a count of 3 means 6 bytes, which are converted to stream text. Of the
  // other tags, only Utf8String bytes are converted.
  switch (tag) {
    case ValueTag::String: {
      uint8_t shortLength = 0;
      Read(&shortLength, 1);
      length = shortLength;
      break;
    }
    case ValueTag::LString:
    case ValueTag::Utf8String:
      Read(&length, 4);
      break;
    case ValueTag::WString: {
      Read(&length, 4);
      CheckRemaining(uint64_t{length} * 2);
      std::string units(size_t{length} * 2, '\0');
      Read(units.data(), units.size());
      return StreamTextFromUtf16(units);
    }
    default:
      InvalidValue();
  }
  CheckRemaining(length);
  std::string bytes(length, '\0');
  Read(bytes.data(), length);
  return tag == ValueTag::Utf8String ? StreamTextFromUtf8(bytes) : bytes;
}

bool TObjReader::ReadBoolean() {
  switch (ReadValue()) {
    case ValueTag::False:
      return false;
    case ValueTag::True:
      return true;
    default:
      InvalidValue();
  }
}

long double TObjReader::ReadFloat() {
  // Any tag other than Extended is read through ReadInt64, so an Int16 holding 5 gives 5.0.
  if (NextValue() != ValueTag::Extended) {
    return static_cast<long double>(ReadInt64());
  }
  ReadValue();
  long double value = 0;
  Read(&value, kExtendedSize);
  return value;
}

float TObjReader::ReadSingle() {
  if (NextValue() != ValueTag::Single) {
    return static_cast<float>(ReadInt64());
  }
  ReadValue();
  float value = 0;
  Read(&value, 4);
  return value;
}

double TObjReader::ReadDate() {
  if (NextValue() != ValueTag::Date) {
    return static_cast<double>(ReadInt64());
  }
  ReadValue();
  double value = 0;
  Read(&value, 8);
  return value;
}

size_t TObjReader::ReadBinary(void* data, size_t capacity) {
  // A length above capacity is invalid; a shorter one fills only the first bytes and returns the
  // count read.
  if (ReadValue() != ValueTag::Binary) {
    InvalidValue();
  }
  uint32_t length = 0;
  Read(&length, 4);
  if (length > capacity) {
    InvalidValue();
  }
  CheckRemaining(length);
  Read(data, length);
  return length;
}

Variant TObjReader::ReadVariant() {
  // A variant is a List holding its type as an integer, then the value, then Null; the type must
  // fit in 16 bits.
  NestingGuard guard(*this);
  ReadListBegin();
  int32_t type = ReadInteger();
  if (type < 0 || type > std::numeric_limits<uint16_t>::max()) {
    InvalidValue();
  }
  Variant value = ReadVariantValue(static_cast<uint16_t>(type));
  ReadListEnd();
  return value;
}

Variant TObjReader::ReadVariantValue(uint16_t type) {
  Variant value;
  value.type = type;
  if ((type & varArray) != 0) {
    // Array elements carry no type or list of their own: each is read with the masked element
    // type.
    uint16_t elementType = type & varTypeMask;
    if (elementType == varEmpty || elementType == varNull) {
      InvalidValue();
    }
    int32_t dimensions = ReadInteger();
    if (dimensions < 1 || dimensions > 64) {
      InvalidValue();
    }
    // Every element takes at least one byte, so the count is bounded by what remains.
    uint64_t count = 1;
    for (int32_t d = 0; d < dimensions; ++d) {
      int32_t low = ReadInteger();
      int32_t high = ReadInteger();
      if (high < low) {
        InvalidValue();
      }
      // For bounds 0..2 and 1..4 the count becomes 3 and then 12; each product is checked against
      // the remaining bytes before the next dimension is read.
      count *= static_cast<uint64_t>(int64_t{high} - low + 1);
      if (count > static_cast<uint64_t>(Remaining())) {
        InvalidValue();
      }
      value.bounds.emplace_back(low, high);
    }
    value.items.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
      value.items.push_back(ReadVariantValue(elementType));
    }
    return value;
  }
  switch (type) {
    case varEmpty:
    case varNull:
      break;
    case varSmallint:
    case varInteger:
    case varByte:
      value.integer = ReadInteger();
      break;
    case varSingle:
    case varDouble:
    case varDate:
      value.real = static_cast<double>(ReadFloat());
      break;
    case varCurrency: {
      // Currency is kept as an integer scaled by 10000, so 1.25 becomes 12500. The negated test
      // also fails for NaN and keeps the value inside int64.
      long double count = std::roundl(ReadFloat() * 10000);
      if (!(std::fabs(count) < 9.2e18L)) {
        InvalidValue();
      }
      value.integer = static_cast<int64_t>(count);
      break;
    }
    case varOleStr:
    case varString:
      value.text = ReadString();
      break;
    case varBoolean:
      value.integer = ReadBoolean() ? 1 : 0;
      break;
    case varVariant:
      value.items.push_back(ReadVariant());
      break;
    case varAny:
      ReadBinary(value.raw.data(), value.raw.size());
      break;
    default:
      InvalidValue();
  }
  return value;
}

void TObjReader::SkipValue() {
  NestingGuard guard(*this);
  // Each skip is checked against the stream before moving, so a length past the end throws instead
  // of seeking beyond it.
  auto skip = [this](uint64_t count) {
    CheckRemaining(count);
    SetPosition(Position() + static_cast<int64_t>(count));
  };
  auto skipCounted = [&](uint64_t unitSize) {
    uint32_t length = 0;
    Read(&length, 4);
    skip(uint64_t{length} * unitSize);
  };
  switch (ReadValue()) {
    case ValueTag::Null:
    case ValueTag::False:
    case ValueTag::True:
    case ValueTag::Nil:
      break;
    case ValueTag::List:
      // Values are skipped up to the Null that ends the list, and that Null is then consumed.
      while (!EndOfList()) {
        SkipValue();
      }
      ReadValue();
      break;
    case ValueTag::Int8:
      skip(1);
      break;
    case ValueTag::Int16:
      skip(2);
      break;
    case ValueTag::Int32:
    case ValueTag::Single:
      skip(4);
      break;
    case ValueTag::Extended:
      skip(kExtendedSize);
      break;
    case ValueTag::Currency:
    case ValueTag::Date:
    case ValueTag::Int64:
    case ValueTag::Double:
      skip(8);
      break;
    case ValueTag::String:
    case ValueTag::Ident:
      ReadShortName();
      break;
    case ValueTag::Binary:
    case ValueTag::LString:
    case ValueTag::Utf8String:
      skipCounted(1);
      break;
    case ValueTag::WString:
      skipCounted(2);
      break;
    case ValueTag::Set:
      while (!ReadShortName().empty()) {
      }
      break;
    case ValueTag::Collection:
      // A collection holds items, each an optional integer index followed by a Null-ended list of
      // name-value pairs; the collection itself also ends with Null.
      while (!EndOfList()) {
        ValueTag next = NextValue();
        if (next == ValueTag::Int8 || next == ValueTag::Int16 || next == ValueTag::Int32) {
          ReadInteger();
        }
        ReadListBegin();
        while (!EndOfList()) {
          ReadShortName();
          SkipValue();
        }
        ReadValue();
      }
      ReadValue();
      break;
    default:
      InvalidValue();
  }
}

namespace {

// Reads the value of the first declared field whose name matches, in any letter case
// or, for a name with other characters, in any code page a writer may have used.
class FieldReader : public FieldVisitor {
 public:
  FieldReader(TObjReader& reader, std::string_view name, bool firstPass)
      : reader_(reader), name_(name), firstPass_(firstPass) {}
  // Declarations of the other pass are ignored, and once one field has matched, later fields with
  // the same name are passed over, so a value is read at most once.
  void Visit(const FieldDecl& field) override {
    if (matched_ || IsFirstPassKind(field.kind) != firstPass_ ||
        !IsStreamNameOf(field.name, name_)) {
      return;
    }
    matched_ = true;
    if (firstPass_) {
      ReadFieldValue(reader_, field);
    } else {
      ReadFieldObject(reader_, field);
    }
  }
  std::optional<std::string_view> WantedName() const override { return name_; }
  TObjReader* Reader() const override { return &reader_; }
  bool Matched() const { return matched_; }

 private:
  TObjReader& reader_;
  std::string_view name_;
  bool firstPass_;
  bool matched_ = false;
};

}  // namespace

// Each name in the section runs the whole DefineFields again with a reader for that name, and
// currentName_ holds the name during that call. A value that no declared field takes is skipped,
// and the closing Null is consumed.
void TObjReader::ReadFields(TBaseObject& object) {
  while (!EndOfList()) {
    currentName_ = ReadShortName();
    FieldReader reader(*this, *currentName_, /*firstPass=*/true);
    object.DefineFields(FieldMode::Read, reader);
    currentName_.reset();
    if (!reader.Matched()) {
      SkipValue();
    }
  }
  ReadValue();
}

void TObjReader::ReadSubObjects(TBaseObject& object) {
  std::string className;
  std::string objectName;
  // The record is only peeked, so a matching field's reader meets it at its class name; a record
  // that no field takes is skipped whole.
  while (PeekRecord(className, objectName)) {
    currentName_ = objectName;
    FieldReader reader(*this, *currentName_, /*firstPass=*/false);
    object.DefineFields(FieldMode::Read, reader);
    currentName_.reset();
    if (!reader.Matched()) {
      SkipObject();
    }
  }
  ReadValue();
}

bool TObjReader::PeekRecord(std::string& className, std::string& objectName) {
  if (EndOfList()) {
    return false;
  }
  int64_t start = Position();
  className = ReadShortName();
  objectName = ReadShortName();
  SetPosition(start);
  return true;
}

std::unique_ptr<TBaseObject> TObjReader::ReadObject() {
  NestingGuard guard(*this);
  // A Null where a record would start means an empty field: the Null is consumed and no object is
  // made.
  if (EndOfList()) {
    ReadValue();
    return nullptr;
  }
  std::string className = ReadShortName();
  const ClassInfo& info = FindClass(className);
  // Only classes derived from TBaseObject that can be created are made; any other class stops the
  // read.
  if (!info.InheritsFrom(TBaseObject::StaticClass()) || !info.CanCreate()) {
    throw EReadError("Class " + className + " is not a persistent object");
  }
  auto object = DowncastOwned<TBaseObject>(info.Create());
  ReadShortName();  // the object name names the field it belongs to; the parent used it
  // BeforeRead runs before any field is set, and AfterRead runs only after both sections have been
  // read.
  object->BeforeRead(*this);
  ReadFields(*object);
  ReadSubObjects(*object);
  object->AfterRead(*this);
  return object;
}

void TObjReader::SkipObject() {
  NestingGuard guard(*this);
  // Skips the class and object names, then the name-value pairs up to Null, then each nested
  // record in turn up to the final Null.
  ReadShortName();
  ReadShortName();
  while (!EndOfList()) {
    ReadShortName();
    SkipValue();
  }
  ReadValue();
  // Every record this writer makes has its nested records section, registered or not.
  while (!EndOfList()) {
    SkipObject();
  }
  ReadValue();
}

}  // namespace base
