// The datagrams a listener has taken from its mailbox and the main thread has not yet
// handled, queued per sending address and handed out in turn.
//
// A host that floods the bus fills only its own queue: once that is full its datagrams
// are dropped on arrival, and every other host's next datagram is handed out after at
// most one of the flooder's. The bytes held in all and the number of senders are bounded
// too, so no sender (nor many invented ones) can make a copy hold more than a few MiB.
// Safe to use from the listener thread and the main thread at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace ipc {

class TFairInbox {
 public:
  struct Limits {
    // A copy's own burst of notifications (a dial's status texts, a script's
    // broadcasts) fits; a flood stops here and costs the main thread at most this much.
    std::size_t PerSender = 16384;                   // datagrams from one address
    std::size_t SenderBytes = std::size_t{8} << 20;  // their bytes
    std::size_t Senders = 1024;                      // addresses with datagrams waiting
    std::size_t Bytes = std::size_t{32} << 20;       // all waiting datagrams together
  };

  TFairInbox() = default;
  explicit TFairInbox(Limits limits) : limits_(limits) {}

  // Queues a datagram from source; false when a bound is reached and it was dropped.
  bool Put(std::uint32_t source, std::string datagram);
  // The next datagram in turn: senders take turns, each sender's in arrival order.
  std::optional<std::string> Take();

  bool Empty() const;
  std::size_t Dropped() const;

 private:
  Limits limits_;
  mutable std::mutex mutex_;
  struct Queue {
    std::deque<std::string> datagrams;
    std::size_t bytes = 0;
  };
  std::unordered_map<std::uint32_t, Queue> waiting_;
  std::deque<std::uint32_t> turns_;  // each sender with datagrams waiting, once
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace ipc
