// RAII around one glibc iconv conversion descriptor, with the two policies the callers
// need for characters the target cannot hold: fail, or put a '?' in their place.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// What a conversion does with input that is invalid or has no equivalent in the target.
enum class Unmappable { Fail, Replace };

class Iconv {
 public:
  // Charset names as iconv knows them ("UTF-8", "UTF-16LE", "GBK"). Valid() tells
  // whether iconv supports the pair.
  Iconv(const std::string& to, const std::string& from);
  ~Iconv();
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool Valid() const { return handle_ != kInvalid; }

  // Converts a whole text; nullopt when the pair is unsupported, or when the input holds
  // an invalid or unmappable character and the policy is Fail.
  std::optional<std::string> Convert(std::string_view input, Unmappable policy = Unmappable::Fail);

 private:
  static inline const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

  // Bytes to step over in the input when the character at `input` cannot be converted.
  std::size_t SkipWidth(std::string_view input) const;

  iconv_t handle_;
  std::string from_;
  std::string replacement_;  // "?" in the target charset
};

// True when iconv knows the charset name.
bool IsKnownCharset(const std::string& name);

}  // namespace platform
