// The class library's variant as far as object streams carry it (field kind 37): a type
// code and a value. Arrays (type flag 0x2000) hold their bounds and elements in order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace base {

enum VarType : uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varOleStr = 0x0008,
  varBoolean = 0x000B,
  varVariant = 0x000C,
  varByte = 0x0011,
  varString = 0x0100,
  varAny = 0x0101,
  varTypeMask = 0x0FFF,
  varArray = 0x2000,
};

struct Variant {
  uint16_t type = varEmpty;
  int64_t integer = 0;  // small int, integer, byte, Boolean (0/1), currency (count of 1/10000)
  double real = 0;      // single, double, date
  std::string text;     // string types
  std::array<uint8_t, 8> raw{};  // varAny
  std::vector<Variant> items;    // the nested variant (one item), or the array elements
  std::vector<std::pair<int32_t, int32_t>> bounds;  // arrays: low and high per dimension

  static Variant Of(uint16_t type) {
    Variant v;
    v.type = type;
    return v;
  }
  static Variant Null() { return Of(varNull); }
  static Variant Integer(int32_t value) {
    Variant v = Of(varInteger);
    v.integer = value;
    return v;
  }
  static Variant Boolean(bool value) {
    Variant v = Of(varBoolean);
    v.integer = value ? 1 : 0;
    return v;
  }
  static Variant Double(double value, uint16_t type = varDouble) {
    Variant v = Of(type);
    v.real = value;
    return v;
  }
  static Variant String(std::string value) {
    Variant v = Of(varString);
    v.text = std::move(value);
    return v;
  }

  bool IsNull() const { return type == varNull; }
  bool IsEmpty() const { return type == varEmpty; }
  bool operator==(const Variant&) const = default;
};

}  // namespace base
