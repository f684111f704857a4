/*
 * Implements the bus clock, the rate limit on clock answers and the replay check for signed
 * datagrams. BusClock keeps only an atomic offset over the wall clock, which Learn can raise but
 * never lower. ReplayGuard keeps each remembered write twice: seen_ finds it by key and byStamp_
 * orders it by stamp. Check first drops entries older than the window, then classifies the
 * datagram, and when the table is full it evicts the oldest entry and raises floor_.
 */
#include "platform/ReplayGuard.h"

#include "platform/MailSlotEnvelope.h"

namespace platform {

namespace {

std::int64_t WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One 64-bit key for (computer, write id). The ids come from signed datagrams only, so
// nobody without the key can aim at a collision; a chance one costs one datagram.
std::uint64_t WriteKey(std::string_view computer, std::uint64_t writeId) {
  // FNV-1a over the SlotNameKey form of the name, then the write id is mixed in and finalised with
  // shift-multiply steps.
  std::uint64_t hash = 14695981039346656037u;
  for (char ch : SlotNameKey(computer)) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 1099511628211u;
  }
  std::uint64_t mixed = hash ^ (writeId + 0x9E3779B97F4A7C15u + (hash << 6) + (hash >> 2));
  mixed ^= mixed >> 31;
  mixed *= 0xBF58476D1CE4E5B9u;
  mixed ^= mixed >> 27;
  return mixed;
}

}  // namespace

std::int64_t BusClock::Now() const {
  return WallClockMs() + offset_.load(std::memory_order_relaxed);
}

void BusClock::Learn(std::int64_t stamp) {
  const std::int64_t wall = WallClockMs();
  // A stamp that is not ahead of the wall clock, or is more than kMaxLead ahead, leaves the offset
  // as it is. Example: a stamp 5000 ms ahead gives wanted = 5000.
  if (stamp <= wall || stamp - wall > kMaxLead)
    return;
  const std::int64_t wanted = stamp - wall;
  std::int64_t current = offset_.load(std::memory_order_relaxed);
  // On failure, compare_exchange_weak reloads current, so concurrent Learn calls settle on the
  // largest offset.
  while (wanted > current &&
         !offset_.compare_exchange_weak(current, wanted, std::memory_order_relaxed)) {
  }
}

bool ClockAnswers::ShouldAnswer(std::uint32_t source, std::chrono::steady_clock::time_point now) {
  if (now - second_ >= std::chrono::seconds(1)) {
    second_ = now;
    inSecond_ = 0;
  }
  if (inSecond_ >= kPerSecond)
    return false;
  if (auto found = answeredAt_.find(source); found != answeredAt_.end()) {
    if (now - found->second < kPerSource)
      return false;
    found->second = now;
  } else {
    // Before turning away a new source, entries older than kPerSource are pruned to make room.
    if (answeredAt_.size() >= kSources)
      std::erase_if(answeredAt_,
                    [now](const auto& entry) { return now - entry.second >= kPerSource; });
    if (answeredAt_.size() >= kSources)
      return false;
    answeredAt_.emplace(source, now);
  }
  ++inSecond_;
  return true;
}

void ReplayGuard::Forget(std::int64_t before) {
  // byStamp_ is ordered by stamp, so the loop stops at the first entry that is kept.
  while (!byStamp_.empty() && byStamp_.begin()->first < before) {
    seen_.erase(byStamp_.begin()->second);
    byStamp_.erase(byStamp_.begin());
  }
}

ReplayGuard::Verdict ReplayGuard::Check(std::string_view computer, std::uint64_t writeId,
                                        std::int64_t stamp, std::int64_t now,
                                        std::chrono::steady_clock::time_point seenAt) {
  const std::int64_t oldest = now - kWindow.count();
  Forget(oldest);
  const std::uint64_t key = WriteKey(computer, writeId);
  // A remembered key is a repeat whatever its stamp: within kDuplicateSpan of its first sight it
  // is a Duplicate, later it is Replayed.
  if (auto found = seen_.find(key); found != seen_.end())
    return seenAt - found->second.at <= kDuplicateSpan ? Verdict::Duplicate : Verdict::Replayed;
  if (stamp < oldest || stamp <= floor_)
    return Verdict::Stale;
  // With capacity 0 nothing is remembered, so every datagram inside the window is Fresh.
  if (capacity_ == 0)
    return Verdict::Fresh;
  // Example: if the evicted oldest stamp is 1000, floor_ becomes 1000, and a new stamp of 1000 is
  // then Stale.
  if (seen_.size() >= capacity_) {
    floor_ = byStamp_.begin()->first;
    seen_.erase(byStamp_.begin()->second);
    byStamp_.erase(byStamp_.begin());
    if (stamp <= floor_)
      return Verdict::Stale;
  }
  byStamp_.emplace(stamp, key);
  seen_.emplace(key, Seen{stamp, seenAt});
  return Verdict::Fresh;
}

}  // namespace platform
