// Reading a usage log must cost the same per line whatever its size: the Logs page reads
// the month's file at start, and a file can be edited by hand or grow large. Each ratio
// benchmark reads 1,000-line logs and one large log of as many lines in turns and reports
// the CPU time per line of each and their ratio, so both are measured under the same
// load; linear work shows as a ratio near 1. The heap counters give the most memory held
// at once while reading the large log, and what its rows keep, per byte of the file.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "agent/UsageLog.h"
#include "base/FormatDateTime.h"
#include "base/FormatSettings.h"
#include "base/Units.h"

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

// The CPU time of this thread: waits for the other processes of a busy machine do not
// count, page faults do.
double ThreadCpuNs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The locales' time formats (T_FMT) that the start's text is written in: one the date-time
// reader takes, one with words it does not take, one with a morning/afternoon mark.
const char* const kTimeFormats[] = {"%H:%M:%S", "%H时%M分%S秒", "%r"};

// A log file of the given number of sessions as the program writes them, in a file
// removed with the object.
class LogFile {
 public:
  explicit LogFile(int lines) {
    char pattern[] = "/tmp/nimbrel-usagelog-bench-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd >= 0)
      ::close(fd);
    path_ = pattern;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < lines; ++i) {
      const base::TDateTime start =
          base::EncodeDateTime(2003, 12, 1 + i % 28, i % 24, i % 60, i % 59, 0);
      const agent::TSessionRow row{base::DateTimeToStr(start), "PC" + std::to_string(i % 50),
                                   agent::FormatDuration(i % 7200)};
      out << agent::FormatSessionLine(row);
    }
    bytes_ = static_cast<std::size_t>(out.tellp());
  }
  ~LogFile() { ::unlink(path_.c_str()); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::string& path() const { return path_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::string path_;
  std::size_t bytes_ = 0;
};

std::size_t RowsRead(const std::string& path) {
  const auto contents = agent::ReadLog(path);
  return contents ? contents->Rows.size() : 0;
}

void BM_ReadLogRatio(benchmark::State& state) {
  base::StartUnits();
  const std::string savedFormat = base::FormatSettings().LongTimeFormat;
  const char* const timeFormat = kTimeFormats[state.range(1)];
  base::FormatSettings().LongTimeFormat = base::TimeFormatFromStrftime(timeFormat, "%I:%M:%S %p");
  state.SetLabel(timeFormat);
  constexpr int kSmall = 1000;
  const int large = static_cast<int>(state.range(0));
  const LogFile smallLog(kSmall);
  const LogFile largeLog(large);
  if (RowsRead(largeLog.path()) != static_cast<std::size_t>(large)) {
    base::FormatSettings().LongTimeFormat = savedFormat;
    return state.SkipWithError("the log's lines were not all read as sessions");
  }
  const int smallRuns = large / kSmall;
  double smallNs = 0, largeNs = 0;
  for (auto _ : state) {
    const double start = ThreadCpuNs();
    for (int i = 0; i < smallRuns; ++i)
      benchmark::DoNotOptimize(RowsRead(smallLog.path()));
    const double middle = ThreadCpuNs();
    benchmark::DoNotOptimize(RowsRead(largeLog.path()));
    largeNs += ThreadCpuNs() - middle;
    smallNs += middle - start;
  }
  const double lines = static_cast<double>(state.iterations()) * smallRuns * kSmall;
  state.counters["small_ns/line"] = smallNs / lines;
  state.counters["large_ns/line"] = largeNs / lines;
  state.counters["large/small"] = largeNs / smallNs;

  const double file = static_cast<double>(largeLog.bytes());
  const std::size_t before = heapInUse.load();
  heapPeak = before;
  {
    const auto contents = agent::ReadLog(largeLog.path());
    state.counters["kept_heap/file"] = static_cast<double>(heapInUse.load() - before) / file;
  }
  state.counters["peak_heap/file"] = static_cast<double>(heapPeak.load() - before) / file;
  state.counters["file_MB"] = file / 1e6;
  base::FormatSettings().LongTimeFormat = savedFormat;
}
BENCHMARK(BM_ReadLogRatio)
    ->ArgsProduct({{16000, 1000000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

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
