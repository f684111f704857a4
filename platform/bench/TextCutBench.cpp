// The cost of cutting a text to whole characters within 63 bytes (a tray tip) must not
// grow with the text: received texts can be as long as a datagram or longer. Each ratio
// benchmark cuts a 1 KiB and a 16 MiB text in turns, in batches, and reports the two
// times per cut and their ratio, so both are measured under the same load; a flat cost
// shows as a ratio near 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/CodePage.h"

namespace {

constexpr std::size_t kTip = 63;
constexpr std::size_t kShort = std::size_t{1} << 10;
constexpr std::size_t kLong = std::size_t{1} << 24;

struct CodePageText {
  const char* codePage;
  std::string character;  // one character in that code page
};

// 0: UTF-8 "中" (3 bytes), 1: GBK "中" (2), 2: GB18030 four-byte form, 3: Latin-1 "é".
const CodePageText kTexts[] = {{"UTF-8", "\xE4\xB8\xAD"},
                               {"GBK", "\xD6\xD0"},
                               {"GB18030", "\x81\x30\x81\x30"},
                               {"ISO-8859-1", "\xE9"}};

std::string Repeated(const std::string& character, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + character.size());
  text += 'a';  // so that the limit falls inside a character
  while (text.size() < bytes)
    text += character;
  return text;
}

template <typename Cut>
void CutInTurns(benchmark::State& state, const Cut& cut, const auto& shortText,
                const auto& longText) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBatch = 64;
  Clock::duration shortTime{}, longTime{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(cut(shortText));
    const auto middle = Clock::now();
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(cut(longText));
    longTime += Clock::now() - middle;
    shortTime += middle - start;
  }
  const double cuts = static_cast<double>(state.iterations()) * kBatch;
  const double shortNs = std::chrono::duration<double, std::nano>(shortTime).count() / cuts;
  const double longNs = std::chrono::duration<double, std::nano>(longTime).count() / cuts;
  state.counters["1KiB_ns"] = shortNs;
  state.counters["16MiB_ns"] = longNs;
  state.counters["16MiB/1KiB"] = longNs / shortNs;
}

// The byte cut alone: StringTable's LoadStringA, the language interception, CopyChars.
void BM_WholeCharPrefixRatio(benchmark::State& state) {
  const CodePageText& c = kTexts[state.range(0)];
  platform::SetSystemCodePage(c.codePage);
  const std::string shortText = Repeated(c.character, kShort);
  const std::string longText = Repeated(c.character, kLong);
  CutInTurns(
      state, [](std::string_view text) { return platform::WholeCharPrefix(text, kTip).size(); },
      shortText, longText);
  state.SetLabel(c.codePage);
  platform::SetSystemCodePage("");
}
BENCHMARK(BM_WholeCharPrefixRatio)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A UTF-16 text to a tip in the code page, as the tray does with its hint: only the start
// that can fit is converted, then cut.
void BM_Utf16TipRatio(benchmark::State& state) {
  const CodePageText& c = kTexts[state.range(0)];
  const std::u16string unit = u"\u4E2D";
  std::u16string shortText(kShort / 2, unit[0]);
  std::u16string longText(kLong / 2, unit[0]);
  platform::SetSystemCodePage(c.codePage);
  CutInTurns(
      state,
      [](std::u16string_view text) {
        const std::string bytes =
            platform::FromUtf16(platform::Utf16PrefixFor(text, kTip), platform::Unmappable::Replace)
                .value_or(std::string());
        return platform::WholeCharPrefix(bytes, kTip).size();
      },
      shortText, longText);
  state.SetLabel(c.codePage);
  platform::SetSystemCodePage("");
}
BENCHMARK(BM_Utf16TipRatio)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// For scale: converting a whole text once, the least the earlier tip code did per
// character it dropped.
void BM_ConvertWholeText(benchmark::State& state) {
  const std::u16string text(static_cast<std::size_t>(state.range(0)) / 2, u'\u4E2D');
  platform::SetSystemCodePage("UTF-8");
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::FromUtf16(text, platform::Unmappable::Replace));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  platform::SetSystemCodePage("");
}
BENCHMARK(BM_ConvertWholeText)
    ->Arg(static_cast<std::int64_t>(kShort))
    ->Arg(static_cast<std::int64_t>(kLong))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
