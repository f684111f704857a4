// Format and SafeFormat: text from a format and arguments by the class library's
// rules. A specifier is
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// with the types d u x (integers), e f g n m (reals), p (pointers) and s (strings
// and characters), case-insensitive; "*" for index, width or precision takes the
// value from the next argument; "%%" is a percent sign. An explicit index makes the
// following specifiers continue with the argument after it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/FormatSettings.h"

namespace base {

// One argument of Format, with the kinds the class library's argument lists carry.
// It refers to a string argument rather than copying it: build it only in the
// argument list of a call.
class TFormatArg {
 public:
  enum class TKind { Integer, Int64, Extended, String, Char, Pointer };

  // Integers of up to 32 bits that fit an int are the class library's Integer; wider
  // or unsigned 32-bit ones are its Int64 (an unsigned 64-bit value keeps its bits).
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) TFormatArg(T value)
      : kind_(IsInteger<T>() ? TKind::Integer : TKind::Int64),
        integer_(static_cast<std::int64_t>(value)) {}
  template <std::floating_point T>
  TFormatArg(T value) : kind_(TKind::Extended), real_(value) {}
  TFormatArg(char value) : kind_(TKind::Char), char_(value) {}
  TFormatArg(std::string_view value) : kind_(TKind::String), text_(value) {}
  TFormatArg(const std::string& value) : kind_(TKind::String), text_(value) {}
  // A null text is the empty text.
  TFormatArg(const char* value)
      : kind_(TKind::String), text_(value != nullptr ? std::string_view(value) : "") {}
  template <class T>
  requires(!std::same_as<std::remove_cv_t<T>, char>) TFormatArg(T* value)
      : kind_(TKind::Pointer), pointer_(value) {}
  TFormatArg(std::nullptr_t) : kind_(TKind::Pointer) {}

  TKind Kind() const { return kind_; }
  std::int64_t Integer() const { return integer_; }
  long double Real() const { return real_; }
  std::string_view Text() const {
    return kind_ == TKind::Char ? std::string_view(&char_, 1) : text_;
  }
  const void* Pointer() const { return pointer_; }

 private:
  template <class T>
  static constexpr bool IsInteger() {
    return std::is_signed_v<T> ? sizeof(T) <= sizeof(std::int32_t)
                               : sizeof(T) < sizeof(std::int32_t);
  }

  TKind kind_;
  std::int64_t integer_ = 0;
  long double real_ = 0;
  char char_ = '\0';
  std::string_view text_;
  const void* pointer_ = nullptr;
};

using TFormatArgs = std::span<const TFormatArg>;

// Raises EConvertError "Format '%s' invalid or incompatible with argument" for a bad
// specifier or an argument of the wrong kind, and "No argument for format '%s'" when
// the arguments run out; the quoted format is cut to its first 31 bytes.
std::string Format(const TFormatSettings& settings, std::string_view format, TFormatArgs args);
std::string Format(std::string_view format, TFormatArgs args);
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args = {});

// Like Format, but a failure gives the error's message followed by "(", the format
// and ")" instead of raising.
std::string SafeFormat(std::string_view format, TFormatArgs args);
std::string SafeFormat(std::string_view format, std::initializer_list<TFormatArg> args = {});

}  // namespace base
