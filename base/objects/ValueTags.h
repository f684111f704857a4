// The value tags of the class library's filer, which object streams and notification
// payloads are made of, with the lengths that go with them. Every byte format of the
// object stream is written and read through TObjWriter/TObjReader using these values.
//
//   tag  name        data after the tag
//   0x00 Null        none (end of a list, of fields, of records)
//   0x01 List        values until Null
//   0x02 Int8        1 byte      0x03 Int16  2 bytes     0x04 Int32  4 bytes
//   0x05 Extended    10 bytes (80-bit extended real)
//   0x06 String      1-byte length, bytes    0x07 Ident  same form
//   0x08 False       none        0x09 True   none
//   0x0A Binary      4-byte length, bytes
//   0x0B Set         short names until an empty one
//   0x0C LString     4-byte length, bytes
//   0x0D Nil         none
//   0x0E Collection  items until Null (optional integer index, List tag, fields, Null)
//   0x0F Single      4 bytes     0x10 Currency 8 bytes   0x11 Date 8 bytes (double)
//   0x12 WString     4-byte count of UTF-16 units, twice that many bytes
//   0x13 Int64       8 bytes
//   0x14 Utf8String  4-byte length, UTF-8 bytes
//   0x15 Double      8 bytes
//
// Multi-byte numbers are little-endian. A short name (class, object and field names)
// is one length byte 0..254 and the bytes, or 0xFF, a 4-byte length and the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

enum class ValueTag : uint8_t {
  Null = 0x00,
  List = 0x01,
  Int8 = 0x02,
  Int16 = 0x03,
  Int32 = 0x04,
  Extended = 0x05,
  String = 0x06,
  Ident = 0x07,
  False = 0x08,
  True = 0x09,
  Binary = 0x0A,
  Set = 0x0B,
  LString = 0x0C,
  Nil = 0x0D,
  Collection = 0x0E,
  Single = 0x0F,
  Currency = 0x10,
  Date = 0x11,
  WString = 0x12,
  Int64 = 0x13,
  Utf8String = 0x14,
  Double = 0x15,
};

inline constexpr uint8_t kLastValueTag = 0x15;
inline constexpr uint8_t kLongNameMark = 0xFF;
inline constexpr size_t kMaxShortStringLength = 255;  // tag String; longer is LString
inline constexpr size_t kExtendedSize = 10;
inline constexpr std::string_view kStreamSignature = "TPF0";

// The class library's read error texts.
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kStreamWriteError = "Stream write error";
inline constexpr std::string_view kInvalidPropertyValue = "Invalid property value";
inline constexpr std::string_view kInvalidStreamFormat = "Invalid stream format";

}  // namespace base
