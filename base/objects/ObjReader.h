// Reads object streams. Every length is checked against the bytes that remain before
// anything is allocated; damaged input raises EReadError ("Invalid property value",
// "Stream read error", "Invalid stream format") or EClassNotFound, never more.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/objects/ValueTags.h"
#include "base/Variant.h"

namespace base {

class TStream;
class TBaseObject;

class TObjReader {
 public:
  explicit TObjReader(TStream& stream);
  // Leaves the stream just after what was read.
  ~TObjReader();
  TObjReader(const TObjReader&) = delete;
  TObjReader& operator=(const TObjReader&) = delete;

  // --- position ---
  int64_t Position() const;
  void SetPosition(int64_t position);
  int64_t Remaining() const;
  // EReadError "Stream read error" unless count bytes remain.
  void CheckRemaining(uint64_t count) const;
  // Empty list positions that a record asks for (those before its own that no record
  // filled) cost memory but no bytes: one stream may ask for as many as it has bytes,
  // plus kFreeBlankPositions, so what it can make the reader allocate stays in
  // proportion to its size. EReadError past that.
  void ChargeBlankPositions(uint64_t count);

  // --- primitives ---
  void Read(void* data, size_t size);
  ValueTag ReadValue();
  ValueTag NextValue();  // without consuming it
  bool EndOfList() { return NextValue() == ValueTag::Null; }
  void ReadListBegin();  // "Invalid property value" unless tag List
  void ReadListEnd();    // "Invalid property value" unless tag Null
  void ReadSignature();  // "Invalid stream format" unless "TPF0"
  std::string ReadShortName();
  int32_t ReadInteger();  // tags Int8, Int16, Int32
  int64_t ReadInt64();    // those and Int64
  // Tags String and LString as they are; Utf8String and WString converted to the
  // system code page.
  std::string ReadString();
  bool ReadBoolean();       // tags False and True
  long double ReadFloat();  // tag Extended, or an integer
  float ReadSingle();       // tag Single, or an integer
  double ReadDate();        // tag Date, or an integer
  // Tag Binary into a buffer of `capacity` bytes; a stored size larger than that is
  // "Invalid property value". Returns the stored size.
  size_t ReadBinary(void* data, size_t capacity);
  Variant ReadVariant();
  // Skips one value completely, whatever its tag.
  void SkipValue();

  // --- objects ---
  // One object record; nullptr for the 0x00 of no object.
  std::unique_ptr<TBaseObject> ReadObject();
  void SkipObject();
  // Class and object name of the next record, position unchanged; false at 0x00.
  bool PeekRecord(std::string& className, std::string& objectName);

  // The field name the field reader is matching (set while a record's fields are read).
  const std::optional<std::string>& CurrentName() const { return currentName_; }

 private:
  class NestingGuard;
  void FillBuffer();
  [[noreturn]] static void InvalidValue();
  Variant ReadVariantValue(uint16_t type);
  void ReadFields(TBaseObject& object);
  void ReadSubObjects(TBaseObject& object);

  TStream& stream_;
  std::array<uint8_t, 4096> buffer_{};
  int64_t bufferStart_;  // stream offset of buffer_[0]; the stream stands at its end
  size_t bufferPos_ = 0;
  size_t bufferEnd_ = 0;
  int depth_ = 0;
  uint64_t blankAllowance_;
  std::optional<std::string> currentName_;
};

// Objects nested deeper than this (records or list values) make the stream invalid.
inline constexpr int kMaxObjectNesting = 200;
// Empty list positions every stream may ask for beyond its size (ChargeBlankPositions).
inline constexpr uint64_t kFreeBlankPositions = uint64_t{1} << 16;

}  // namespace base
