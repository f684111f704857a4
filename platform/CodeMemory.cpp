/*
 * Lets the program overwrite its own machine code and place new executable code within reach of a
 * 32-bit relative jump. WriteCode writes through /proc/self/mem and then flushes the instruction
 * cache, and ReadCode reads the bytes back through a volatile pointer. NearCodePage::Allocate
 * reads the current mappings through Mappings, and CandidatePages turns each gap between them into
 * the one free page start closest to the origin. Allocate tries those starts nearest first, fills
 * the page while it is writable, and then makes it read-and-execute. The resulting NearCodePage
 * owns the mapping until it is destroyed or abandoned.
 */
#include "platform/CodeMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/PosixFile.h"

namespace platform {

namespace {

struct AddressRange {
  std::uintptr_t begin;
  std::uintptr_t end;
};

// The process's mappings in address order, from /proc/self/maps.
std::vector<AddressRange> Mappings() {
  std::vector<AddressRange> ranges;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long begin = 0, end = 0;
    // Each line starts with "begin-end" in hex, end exclusive; a line that does not parse is
    // skipped.
    if (std::sscanf(line.c_str(), "%llx-%llx", &begin, &end) == 2)
      ranges.push_back({static_cast<std::uintptr_t>(begin), static_cast<std::uintptr_t>(end)});
  }
  std::sort(ranges.begin(), ranges.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.begin < b.begin; });
  return ranges;
}

// Free page-aligned starts within [low, high], nearest to `from` first: for each gap
// between mappings, the one address in it closest to `from`.
std::vector<std::uintptr_t> CandidatePages(std::uintptr_t from, std::uintptr_t low,
                                           std::uintptr_t high, std::uintptr_t page) {
  // The lowest pages are never mappable (vm.mmap_min_addr); the top of the user half of
  // the address space is the end of what a process can map.
  constexpr std::uintptr_t kLowestMappable = 0x10000;
  constexpr std::uintptr_t kUserSpaceEnd = std::uintptr_t{1} << 47;
  low = std::max(low, kLowestMappable);
  // Clamped so that a page starting at high still ends no later than kUserSpaceEnd.
  high = std::min(high, kUserSpaceEnd - page);

  std::vector<std::uintptr_t> candidates;
  // Rounded-up end of the previous mapping; it starts at 0 so the space below the first mapping is
  // a gap too.
  std::uintptr_t gapBegin = 0;
  auto consider = [&](std::uintptr_t gapEnd) {
    // A gap narrower than one page gives nothing, and this check keeps gapEnd - page from going
    // below gapBegin.
    if (gapEnd < gapBegin + page)
      return;
    const std::uintptr_t first = std::max(gapBegin, low);
    const std::uintptr_t last = std::min(gapEnd - page, high);
    if (first > last)
      return;
    // Worked example with page 0x1000: from 0x5123 rounds down to 0x5000, and a gap [0x8000,
    // 0xA000) gives first 0x8000 and last 0x9000, so the candidate is 0x8000.
    const std::uintptr_t nearest = std::clamp(from & ~(page - 1), first, last);
    candidates.push_back(nearest);
  };
  for (const AddressRange& range : Mappings()) {
    consider(range.begin);
    gapBegin = std::max(gapBegin, (range.end + page - 1) & ~(page - 1));
  }
  // The gap above the last mapping, up to the end of user space.
  consider(kUserSpaceEnd);

  auto distance = [from](std::uintptr_t address) {
    return address > from ? address - from : from - address;
  };
  // Allocate tries the candidates nearest first; std::sort leaves the order of equal distances
  // unspecified.
  std::sort(candidates.begin(), candidates.end(),
            [&](std::uintptr_t a, std::uintptr_t b) { return distance(a) < distance(b); });
  return candidates;
}

}  // namespace

bool WriteCode(void* address, std::span<const std::uint8_t> bytes) {
  UniqueFd memory(::open("/proc/self/mem", O_RDWR | O_CLOEXEC));
  if (memory.Get() < 0)
    return false;
  // In /proc/self/mem the file offset is the virtual address itself.
  const auto offset = static_cast<off_t>(reinterpret_cast<std::uintptr_t>(address));
  ssize_t written;
  do {
    written = ::pwrite(memory.Get(), bytes.data(), bytes.size(), offset);
  } while (written < 0 && errno == EINTR);
  // A short write is not retried; it counts as failure.
  if (written != static_cast<ssize_t>(bytes.size()))
    return false;
  // Needed where instruction fetch does not see data writes on its own.
  __builtin___clear_cache(static_cast<char*>(address), static_cast<char*>(address) + bytes.size());
  return true;
}

void ReadCode(const void* address, std::span<std::uint8_t> out) {
  const volatile std::uint8_t* code = static_cast<const volatile std::uint8_t*>(address);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = code[i];
}

std::unique_ptr<NearCodePage> NearCodePage::Allocate(const void* from,
                                                     std::span<const std::uint8_t> code) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Code larger than one page cannot fit.
  if (code.size() > page)
    return nullptr;
  const auto origin = reinterpret_cast<std::uintptr_t>(from);
  constexpr std::uintptr_t kReach = std::uintptr_t{1} << 31;
  // The lowest page-aligned address at most 2 GiB below origin, or 0 near the bottom of memory,
  // where CandidatePages raises it to kLowestMappable.
  const std::uintptr_t low = origin > kReach ? ((origin - kReach + page - 1) & ~(page - 1)) : 0;
  // Leaves room so that the code's last byte is still within reach, not just its start.
  const std::uintptr_t high = origin + (kReach - 1) - code.size();

  for (const std::uintptr_t candidate : CandidatePages(origin, low, high, page)) {
    // MAP_FIXED_NOREPLACE fails instead of replacing a mapping made since /proc was read.
    void* mapped = ::mmap(reinterpret_cast<void*>(candidate), page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // Failure, for instance a mapping made since /proc was read, moves on to the next candidate.
    if (mapped == MAP_FAILED)
      continue;
    if (mapped != reinterpret_cast<void*>(candidate)) {
      // Kernels before 4.17 take the flag as a mere hint.
      ::munmap(mapped, page);
      continue;
    }
    // The page is writable only here, before mprotect, so it is never writable and executable at
    // once.
    std::memcpy(mapped, code.data(), code.size());
    if (::mprotect(mapped, page, PROT_READ | PROT_EXEC) != 0) {
      ::munmap(mapped, page);
      // A failed mprotect ends the search instead of trying other candidates.
      return nullptr;
    }
    __builtin___clear_cache(static_cast<char*>(mapped), static_cast<char*>(mapped) + code.size());
    return std::unique_ptr<NearCodePage>(new NearCodePage(mapped, page));
  }
  return nullptr;
}

NearCodePage::~NearCodePage() {
  // Null after Abandon, which leaves the page mapped.
  if (address_ != nullptr)
    ::munmap(address_, size_);
}

}  // namespace platform
