/*
 * Keeps the process's code page and splits or converts text by it. State holds the name behind a
 * mutex and an atomic CharRule derived from that name. CharByteCount and WholeCharPrefix read only
 * the rule, without locking; SystemCodePage and SetSystemCodePage take the lock. CharBytes sends
 * each lead byte to Utf8CharBytes or GbkCharBytes. The conversion functions read the name on every
 * call and pass it to Recode, which runs one Iconv conversion and, for UTF-16 targets, repacks the
 * bytes into char16_t units in native order.
 */
#include "platform/CodePage.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <mutex>

#include "platform/AsciiCase.h"

namespace platform {

namespace {

// The byte rules that decide where characters begin.
enum class CharRule { SingleByte, Utf8, Gbk, Gb18030 };

// Native byte order, so that a u16string's memory can go to iconv as is and iconv's output can be
// copied straight back.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// Drops '-' and '_' and upper-cases the rest, so "euc-cn", "EUC_CN" and "EUCCN" all give "EUCCN".
std::string Normalized(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c != '-' && c != '_')
      key += UpperAscii(c);
  }
  return key;
}

CharRule RuleOf(std::string_view name) {
  const std::string key = Normalized(name);
  if (key == "UTF8")
    return CharRule::Utf8;
  if (key == "GBK" || key == "GB2312" || key == "EUCCN" || key == "CP936")
    return CharRule::Gbk;
  if (key == "GB18030")
    return CharRule::Gb18030;
  // Every other name falls back to single-byte boundaries.
  return CharRule::SingleByte;
}

std::string LocaleCodePage() {
  std::string name;
  // newlocale with "" takes LC_CTYPE from the environment, and nl_langinfo_l reads its codeset
  // without changing the process's global locale.
  if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    if (const char* codeset = nl_langinfo_l(CODESET, loc))
      name = codeset;
    freelocale(loc);
  }
  // The C locale reports plain ASCII; text beyond it is far more likely to be UTF-8.
  if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII")
    name = "UTF-8";
  return name;
}

struct State {
  std::mutex mutex;
  std::string name = LocaleCodePage();
  // Must stay declared after name, because members are initialized in declaration order and the
  // rule is computed from name.
  std::atomic<CharRule> rule{RuleOf(name)};
};

State& CurrentState() {
  static State state;
  return state;
}

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

std::size_t Utf8CharBytes(std::string_view text, std::size_t index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  std::size_t length = 1;
  unsigned char second_low = 0x80, second_high = 0xBF;
  // C0 and C1 are not valid leads because they would be overlong forms; 0x80-0xC1 and 0xF5-0xFF
  // stay at length 1.
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    if (lead == 0xE0)
      second_low = 0xA0;  // no overlong forms
    if (lead == 0xED)
      second_high = 0x9F;  // no surrogates
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    if (lead == 0xF0)
      second_low = 0x90;
    if (lead == 0xF4)
      second_high = 0x8F;
  }
  // A sequence cut off by the end of the text counts as one byte.
  if (length == 1 || index + length > text.size())
    return 1;
  if (!InRange(static_cast<unsigned char>(text[index + 1]), second_low, second_high))
    return 1;
  for (std::size_t i = 2; i < length; ++i) {
    if (!InRange(static_cast<unsigned char>(text[index + i]), 0x80, 0xBF))
      return 1;
  }
  // Worked example: "\xE2\x82\xAC" has lead E2, so length 3; 82 lies in 80..BF and AC lies in
  // 80..BF, so the result is 3.
  return length;
}

std::size_t GbkCharBytes(std::string_view text, std::size_t index, bool four_byte_forms) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (!InRange(lead, 0x81, 0xFE) || index + 1 >= text.size())
    return 1;
  const auto second = static_cast<unsigned char>(text[index + 1]);
  if (InRange(second, 0x40, 0xFE) && second != 0x7F)
    return 2;
  // Worked example: "\x81\x30\x81\x30" fails the two-byte test because 0x30 is below 0x40; under
  // Gb18030 it gives 4, and under Gbk it gives 1.
  if (four_byte_forms && InRange(second, 0x30, 0x39) && index + 3 < text.size() &&
      InRange(static_cast<unsigned char>(text[index + 2]), 0x81, 0xFE) &&
      InRange(static_cast<unsigned char>(text[index + 3]), 0x30, 0x39)) {
    return 4;
  }
  return 1;
}

CharRule CurrentRule() {
  // Relaxed order is enough because the rule is read alone; no other data depends on it.
  return CurrentState().rule.load(std::memory_order_relaxed);
}

// The byte count of the character at text[index], index < text.size().
std::size_t CharBytes(CharRule rule, std::string_view text, std::size_t index) {
  switch (rule) {
    case CharRule::Utf8:
      return Utf8CharBytes(text, index);
    case CharRule::Gbk:
      return GbkCharBytes(text, index, false);
    case CharRule::Gb18030:
      return GbkCharBytes(text, index, true);
    case CharRule::SingleByte:
      break;
  }
  return 1;
}

template <typename Out>
std::optional<Out> Recode(std::string_view bytes, const std::string& to, const std::string& from,
                          Unmappable policy) {
  auto converted = Iconv(to, from).Convert(bytes, policy);
  if (!converted)
    return std::nullopt;
  if constexpr (std::is_same_v<Out, std::u16string>) {
    // An odd trailing byte is dropped by the integer division.
    std::u16string text(converted->size() / 2, u'\0');
    std::copy_n(converted->data(), text.size() * 2, reinterpret_cast<char*>(text.data()));
    return text;
  } else {
    return converted;
  }
}

std::string_view Bytes(std::u16string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

}  // namespace

std::string SystemCodePage() {
  State& state = CurrentState();
  std::lock_guard lock(state.mutex);
  return state.name;
}

bool SetSystemCodePage(std::string_view name) {
  // An empty name reads the locale again at this call.
  const std::string wanted = name.empty() ? LocaleCodePage() : std::string(name);
  // Checked before taking the lock; on failure neither name nor rule changes.
  if (!IsKnownCharset(wanted))
    return false;
  State& state = CurrentState();
  std::lock_guard lock(state.mutex);
  state.name = wanted;
  state.rule = RuleOf(wanted);
  return true;
}

std::size_t CharByteCount(std::string_view text, std::size_t index) {
  if (index >= text.size())
    return 0;
  return CharBytes(CurrentRule(), text, index);
}

std::string_view WholeCharPrefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit)
    return text;
  const CharRule rule = CurrentRule();
  if (rule == CharRule::SingleByte)
    return text.substr(0, limit);
  // Boundaries are found from the front only: a GBK trail byte can look like a lead byte.
  std::size_t length = 0;
  while (true) {
    // Worked example under GBK with "A\xB0\xA1B" and limit 2: 'A' brings next to 1, then the pair
    // brings next to 3, which is over 2, so the result is "A". length stays at or below limit, and
    // limit is below the size, so index is always valid.
    const std::size_t next = length + CharBytes(rule, text, length);
    if (next > limit)
      return text.substr(0, length);
    length = next;
  }
}

std::u16string_view Utf16PrefixFor(std::u16string_view text, std::size_t limit) {
  // 2 * (limit + 1); for example, limit 3 gives 8 units.
  const std::size_t units = 2 * limit + 2;
  if (text.size() <= units)
    return text;
  // text[units] exists because size > units; a high surrogate just before the cut keeps its low
  // half.
  const bool splitsPair = text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF &&
                          text[units] >= 0xDC00 && text[units] <= 0xDFFF;
  return text.substr(0, splitsPair ? units + 1 : units);
}

std::optional<std::string> ToUtf8(std::string_view text, Unmappable policy) {
  // The code page is read on every call, so a later SetSystemCodePage applies to the next
  // conversion.
  return Recode<std::string>(text, "UTF-8", SystemCodePage(), policy);
}

std::optional<std::string> FromUtf8(std::string_view utf8, Unmappable policy) {
  return Recode<std::string>(utf8, SystemCodePage(), "UTF-8", policy);
}

std::optional<std::u16string> ToUtf16(std::string_view text, Unmappable policy) {
  return Recode<std::u16string>(text, kUtf16, SystemCodePage(), policy);
}

std::optional<std::string> FromUtf16(std::u16string_view utf16, Unmappable policy) {
  return Recode<std::string>(Bytes(utf16), SystemCodePage(), kUtf16, policy);
}

std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, Unmappable policy) {
  return Recode<std::u16string>(utf8, kUtf16, "UTF-8", policy);
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16, Unmappable policy) {
  return Recode<std::string>(Bytes(utf16), "UTF-8", kUtf16, policy);
}

}  // namespace platform
