// Which datagrams refused by the bus's access rules are told in the log. Every refusal is
// counted by the reader; the log hears of each host at most once a minute, and of no more
// than a few hosts a minute in all, so a flood (from one host or under many forged source
// addresses) costs the log a handful of lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/MailSlot.h"

namespace ipc {

class TRefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kPerHost{60};
  static constexpr std::size_t kLinesPerMinute = 20;
  static constexpr std::size_t kHosts = 256;

  // The line to log for this refusal, or nullopt when it stays a count. Only a datagram
  // that is told is looked into, for its notification code.
  std::optional<std::string> Note(const platform::RefusedDatagram& refused, Clock::time_point now);

 private:
  std::unordered_map<std::uint32_t, Clock::time_point> toldAt_;  // by source address
  std::deque<Clock::time_point> lines_;                          // within the last minute
};

// "refused code 4132 (connect) from 10.0.0.9: no authentication tag"; the code is what
// the datagram claims, read without trusting it, or "?" when it does not decode.
std::string DescribeRefusal(const platform::RefusedDatagram& refused);

// "host=0 untagged=3 bad-tag=0 unexpected-tag=0 replayed=1 stale=0".
std::string FormatRefusalCounts(const platform::RefusalCounts& counts);

}  // namespace ipc
