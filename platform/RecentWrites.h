// The writes a mailbox reader has seen lately, so that a second copy of one write (a
// broadcast heard on two interfaces, or broadcast and loopback) is delivered once.
//
// A write is known by its sending computer and its write id together: ids of one computer
// never suppress another's. Each computer keeps its own short history, so a computer that
// writes a lot pushes out only its own ids, and the number of computers remembered is
// bounded too (the one heard from least recently is forgotten first), so neither many
// writes nor many invented computer names make the table grow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class RecentWrites {
 public:
  // Copies of one write arrive within moments of each other; these bounds hold far more.
  static constexpr std::size_t kIdsPerComputer = 64;
  static constexpr std::size_t kComputers = 256;

  // True the first time (computer, writeId) is seen, false for a repeat. Computer names
  // compare without regard to ASCII letter case, as mailslot names do.
  bool FirstSight(std::string_view computer, std::uint64_t writeId);

  std::size_t ComputerCount() const { return order_.size(); }

 private:
  struct History {
    std::string computer;            // upper-cased
    std::vector<std::uint64_t> ids;  // a ring of at most kIdsPerComputer
    std::size_t next = 0;            // where the ring writes next once full
  };
  using Order = std::list<History>;  // most recently heard first

  Order order_;
  std::unordered_map<std::string, Order::iterator> index_;
};

}  // namespace platform
