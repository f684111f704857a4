// Freshness of signed datagrams: a datagram recorded off the wire and sent again must not
// be taken a second time, neither moments later nor after the line has changed.
//
// Every signed envelope carries its writer's bus clock and a write id nobody can foresee.
// A receiver takes a datagram only if it is no older than the window on its own bus clock
// and its (computer, write id) has not been taken within the window; within the window
// the ids are remembered, beyond it the clock refuses. The bus clock of a copy is its
// wall clock moved forward to the latest signed stamp it has heard, so copies whose clocks
// disagree follow the one furthest ahead (the server's, once a client has heard it) and a
// client's requests are judged by the clock that judges them. Only keyed copies can write
// a stamp, so only they move the clock.
//
// The remembered ids are bounded: when the table is full the oldest is forgotten and
// nothing written before it is taken any more, so a flood of signed datagrams narrows the
// window instead of growing the table.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>

namespace platform {

// Shared by a process's readers, which learn from stamps, and its writers, which stamp.
class BusClock {
 public:
  // A keyed copy whose clock is further ahead than this is not followed (its datagrams
  // are still taken): a clock set years wrong must not drag the LAN's along.
  static constexpr std::int64_t kMaxLead = std::int64_t{30} * 24 * 3600 * 1000;

  // Milliseconds since 1970 on the bus clock.
  std::int64_t Now() const;
  // A signed stamp heard from another copy: moves the clock forward to it if it is ahead.
  void Learn(std::int64_t stamp);
  // How far the bus clock runs ahead of this host's wall clock.
  std::int64_t Offset() const { return offset_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> offset_{0};
};

// Which senders of stale signed datagrams a reader answers with its clock (an empty signed
// datagram): a copy whose clock lags the LAN's by more than the window learns the LAN's
// at its first refused request instead of waiting to hear an announcement. Each address
// at most once every few seconds and a few a second in all, so forged sources cannot turn
// a reader into a sender of much.
class ClockAnswers {
 public:
  static constexpr std::chrono::seconds kPerSource{5};
  static constexpr std::size_t kPerSecond = 10;
  static constexpr std::size_t kSources = 64;

  bool ShouldAnswer(std::uint32_t source, std::chrono::steady_clock::time_point now);

 private:
  std::unordered_map<std::uint32_t, std::chrono::steady_clock::time_point> answeredAt_;
  std::chrono::steady_clock::time_point second_{};
  std::size_t inSecond_ = 0;
};

class ReplayGuard {
 public:
  enum class Verdict {
    Fresh,      // take it
    Duplicate,  // the same write heard again at once (broadcast and loopback): drop quietly
    Replayed,   // the same write again, later: someone sent it a second time
    Stale,      // written before the window
  };

  static constexpr std::chrono::milliseconds kWindow{30000};
  // Two copies of one write arrive within moments; a second sight later than this is a
  // replay.
  static constexpr std::chrono::milliseconds kDuplicateSpan{1000};
  static constexpr std::size_t kDefaultCapacity = 32768;

  explicit ReplayGuard(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // now: the receiver's bus clock (ms); seenAt: a monotonic time of arrival.
  Verdict Check(std::string_view computer, std::uint64_t writeId, std::int64_t stamp,
                std::int64_t now, std::chrono::steady_clock::time_point seenAt);

  std::size_t Size() const { return seen_.size(); }

 private:
  struct Seen {
    std::int64_t stamp;
    std::chrono::steady_clock::time_point at;
  };
  void Forget(std::int64_t before);

  std::size_t capacity_;
  std::unordered_map<std::uint64_t, Seen> seen_;        // by a hash of computer and id
  std::multimap<std::int64_t, std::uint64_t> byStamp_;  // the same, oldest stamp first
  // Nothing stamped at or before this is taken: the stamp of the last id forgotten early.
  std::int64_t floor_ = INT64_MIN;
};

}  // namespace platform
