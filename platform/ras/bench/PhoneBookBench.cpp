// Reading a phone book must cost the same per entry whatever its size: a phone book is a
// file anyone can edit, and the program reads it at start and for every dial. Each ratio
// benchmark parses 1,000-entry phone books and one large phone book of as many entries in
// turns and reports the CPU time per entry of each and their ratio, so both are measured
// under the same load; linear work shows as a ratio near 1. The heap counters give the most memory
// held at once while parsing, per byte of the file.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/ras/PhoneBookFile.h"

namespace {

// The heap in use and its peak, counted by the replaced global allocation functions below.
std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

void* Allocate(std::size_t size) {
  // The size sits in front of the block, so the release knows what it returns.
  void* block = std::malloc(size + alignof(std::max_align_t));
  if (!block)
    throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = heapInUse += size;
  std::size_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + alignof(std::max_align_t);
}

void Release(void* pointer) {
  if (!pointer)
    return;
  void* block = static_cast<char*>(pointer) - alignof(std::max_align_t);
  heapInUse -= *static_cast<std::size_t*>(block);
  std::free(block);
}

// The peak heap above what was in use before fn ran.
template <typename Fn>
std::size_t PeakHeapOf(const Fn& fn) {
  const std::size_t before = heapInUse.load();
  heapPeak = before;
  fn();
  return heapPeak.load() - before;
}

// A phone book as users write them: a comment, then entries of a few keys each.
std::string PhoneBookText(int entries) {
  std::string text = "; phone book\r\n";
  for (int i = 0; i < entries; ++i) {
    const std::string n = std::to_string(i);
    text += "[Line " + n + "]\r\nDriver=simulated-modem\r\nPhoneNumber=555-" + n +
            "\r\nOutcome=connect\r\nDelay=300\r\n\r\n";
  }
  return text;
}

// The CPU time of this thread: waits for the other processes of a busy machine do not
// count, page faults do.
double ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void BM_ParsePhoneBookRatio(benchmark::State& state) {
  constexpr int kSmall = 1000;
  const int large = static_cast<int>(state.range(0));
  const std::string smallText = PhoneBookText(kSmall);
  const std::string largeText = PhoneBookText(large);
  // As many small books as make one large one, so both sides take about as long.
  const int smallRuns = large / kSmall;
  double smallNs = 0, largeNs = 0;
  for (auto _ : state) {
    const double start = ThreadCpuNs();
    for (int i = 0; i < smallRuns; ++i)
      benchmark::DoNotOptimize(platform::ras::ParsePhoneBook(smallText).entries.size());
    const double middle = ThreadCpuNs();
    benchmark::DoNotOptimize(platform::ras::ParsePhoneBook(largeText).entries.size());
    largeNs += ThreadCpuNs() - middle;
    smallNs += middle - start;
  }
  const double entries = static_cast<double>(state.iterations()) * smallRuns * kSmall;
  state.counters["small_ns/entry"] = smallNs / entries;
  state.counters["large_ns/entry"] = largeNs / entries;
  state.counters["large/small"] = largeNs / smallNs;
  const std::size_t peak =
      PeakHeapOf([&] { benchmark::DoNotOptimize(platform::ras::ParsePhoneBook(largeText)); });
  state.counters["file_MB"] = static_cast<double>(largeText.size()) / 1e6;
  state.counters["peak_heap/file"] =
      static_cast<double>(peak) / static_cast<double>(largeText.size());
}
BENCHMARK(BM_ParsePhoneBookRatio)->Arg(16000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* pointer) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer) noexcept {
  Release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  Release(pointer);
}
