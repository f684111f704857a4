// The program's own code as memory: the stand-in for WriteProcessMemory on the current
// process, and executable pages placed near a given address. The function hooker builds
// on these; nothing else should write code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

// Writes `bytes` over code at `address`. The write goes through /proc/self/mem, which
// the kernel lets write read-only private pages (copying them), so no page ever changes
// its protection and no page is writable and executable at once. False when the write
// did not complete.
bool WriteCode(void* address, std::span<const std::uint8_t> bytes);

// Copies code bytes at `address` into `out`. Reads through a volatile pointer so that
// the compiler never reuses bytes it read before a WriteCode.
void ReadCode(const void* address, std::span<std::uint8_t> out);

// One page of executable code within +-2 GiB of an address, so that a relative jump
// with a 32-bit displacement from that address reaches it. Unmapped when destroyed.
class NearCodePage {
 public:
  // A page that holds `code` at its start and can be reached from `from` (the jump
  // instruction's end) by a 32-bit displacement; nullptr when no free room is in reach.
  static std::unique_ptr<NearCodePage> Allocate(const void* from,
                                                std::span<const std::uint8_t> code);

  ~NearCodePage();
  NearCodePage(const NearCodePage&) = delete;
  NearCodePage& operator=(const NearCodePage&) = delete;

  void* Address() const { return address_; }

  // Gives the page up without unmapping it: for a page that code may still jump to.
  void Abandon() { address_ = nullptr; }

 private:
  NearCodePage(void* address, std::size_t size) : address_(address), size_(size) {}

  void* address_;
  std::size_t size_;
};

}  // namespace platform
