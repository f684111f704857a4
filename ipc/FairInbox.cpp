/*
 * Keeps one FIFO per sender in waiting_ and a rotation list turns_ that holds each sender with
 * datagrams exactly once. Put adds a new sender to the back of turns_. Take serves the front
 * sender's oldest datagram, then sends that sender to the back if more remain, or erases its
 * queue. Per-sender and overall byte totals move with every Put and Take, all under one mutex.
 */
#include "ipc/FairInbox.h"

namespace ipc {

bool TFairInbox::Put(std::uint32_t source, std::string datagram) {
  std::lock_guard lock(mutex_);
  auto found = waiting_.find(source);
  const bool newSender = found == waiting_.end();
  const std::size_t size = datagram.size();
  // A new sender has an empty queue, so it is checked only against the sender count. The overall
  // byte bound applies to every datagram. A refused datagram changes nothing but the drop count.
  if ((newSender && waiting_.size() >= limits_.Senders) ||
      (!newSender && (found->second.datagrams.size() >= limits_.PerSender ||
                      found->second.bytes + size > limits_.SenderBytes)) ||
      bytes_ + size > limits_.Bytes) {
    ++dropped_;
    return false;
  }
  if (newSender) {
    found = waiting_.emplace(source, Queue{}).first;
    turns_.push_back(source);
  }
  bytes_ += size;
  found->second.bytes += size;
  found->second.datagrams.push_back(std::move(datagram));
  return true;
}

std::optional<std::string> TFairInbox::Take() {
  std::lock_guard lock(mutex_);
  if (turns_.empty())
    return std::nullopt;
  const std::uint32_t source = turns_.front();
  turns_.pop_front();
  auto found = waiting_.find(source);
  Queue& queue = found->second;
  std::string datagram = std::move(queue.datagrams.front());
  queue.datagrams.pop_front();
  queue.bytes -= datagram.size();
  bytes_ -= datagram.size();
  if (queue.datagrams.empty())
    waiting_.erase(found);
  else
    turns_.push_back(source);
  return datagram;
}

bool TFairInbox::Empty() const {
  std::lock_guard lock(mutex_);
  return turns_.empty();
}

std::size_t TFairInbox::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

}  // namespace ipc
