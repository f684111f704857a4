#include "platform/Iconv.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool IsUtf16(const std::string& charset) {
  return charset.rfind("UTF-16", 0) == 0;
}

bool IsUtf8(const std::string& charset) {
  return charset == "UTF-8" || charset == "UTF8";
}

// Length of the UTF-8 sequence announced by a lead byte; 1 for a stray byte so that a
// broken sequence is replaced byte by byte rather than swallowing good text after it.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  if (lead >= 0xE0)
    return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2)
    return 2;
  return 1;
}

// "?" in the charset `to`; "" in the unlikely charset that has none.
std::string QuestionMarkIn(const std::string& to) {
  iconv_t handle = iconv_open(to.c_str(), "ASCII");
  if (handle == reinterpret_cast<iconv_t>(-1))
    return {};
  char mark[] = "?";
  char out[8];
  char* in = mark;
  char* next = out;
  std::size_t in_left = 1, out_left = sizeof out;
  const bool done = iconv(handle, &in, &in_left, &next, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(handle);
  return done ? std::string(out, next) : std::string();
}

}  // namespace

Iconv::Iconv(const std::string& to, const std::string& from)
    : handle_(iconv_open(to.c_str(), from.c_str())), from_(from) {
  if (Valid())
    replacement_ = QuestionMarkIn(to);
}

Iconv::~Iconv() {
  if (Valid())
    iconv_close(handle_);
}

std::size_t Iconv::SkipWidth(std::string_view input) const {
  if (IsUtf16(from_)) {
    if (input.size() >= 4) {
      // A surrogate pair is one character; skip both halves together.
      const bool little = from_ != "UTF-16BE";
      auto unit = [&](std::size_t i) {
        const auto lo = static_cast<unsigned char>(input[i + (little ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(input[i + (little ? 1 : 0)]);
        return static_cast<unsigned>(hi << 8 | lo);
      };
      if (unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF)
        return 4;
    }
    return input.size() >= 2 ? 2 : input.size();
  }
  if (IsUtf8(from_)) {
    const std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(input[0]));
    for (std::size_t i = 1; i < n; ++i) {
      if (i >= input.size() || (static_cast<unsigned char>(input[i]) & 0xC0) != 0x80)
        return i;
    }
    return n;
  }
  return 1;
}

std::optional<std::string> Iconv::Convert(std::string_view input, Unmappable policy) {
  if (!Valid())
    return std::nullopt;
  iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state

  std::string output(input.size() * 2 + 16, '\0');
  std::size_t produced = 0;
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  auto grow = [&] { output.resize(output.size() * 2); };

  while (in_left > 0) {
    char* out = output.data() + produced;
    std::size_t out_left = output.size() - produced;
    const std::size_t rc = iconv(handle_, &in, &in_left, &out, &out_left);
    produced = output.size() - out_left;
    if (rc != static_cast<std::size_t>(-1))
      continue;
    if (errno == E2BIG) {
      grow();
      continue;
    }
    // EILSEQ: a character that is invalid or has no equivalent in the target; EINVAL:
    // the text ends in the middle of a character.
    if (policy == Unmappable::Fail)
      return std::nullopt;
    const std::size_t skip = SkipWidth(std::string_view(in, in_left));
    in += skip;
    in_left -= skip;
    while (output.size() - produced < replacement_.size())
      grow();
    std::memcpy(output.data() + produced, replacement_.data(), replacement_.size());
    produced += replacement_.size();
  }
  // Stateful targets end with a shift back to the initial state.
  while (true) {
    char* out = output.data() + produced;
    std::size_t out_left = output.size() - produced;
    const std::size_t rc = iconv(handle_, nullptr, nullptr, &out, &out_left);
    produced = output.size() - out_left;
    if (rc == static_cast<std::size_t>(-1) && errno == E2BIG) {
      grow();
      continue;
    }
    break;
  }
  output.resize(produced);
  return output;
}

bool IsKnownCharset(const std::string& name) {
  return !name.empty() && Iconv("UTF-8", name).Valid();
}

}  // namespace platform
