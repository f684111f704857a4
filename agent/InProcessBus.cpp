/*
 * Nodes add themselves to the LAN's list when built and remove themselves when destroyed. Post and
 * Send only append a packet under the mutex and ask the main thread to deliver. Deliver takes one
 * packet at a time and releases the mutex before calling anyone, so handlers may queue more
 * packets within the same pass. The tap sees each packet once, before any node.
 */
#include "agent/InProcessBus.h"

#include <algorithm>

#include "base/Synchronize.h"

namespace agent {

class TInProcessLan::Node : public TAgentBus {
 public:
  Node(std::shared_ptr<TInProcessLan> lan, std::string name)
      : lan_(std::move(lan)), name_(std::move(name)) {
    lan_->nodes_.push_back(this);
  }
  ~Node() override { std::erase(lan_->nodes_, this); }

  void SetHandler(Handler handler) override { handler_ = std::move(handler); }
  // A post is a send with an empty receiver.
  void Post(int32_t code, const std::string& text) override { Send(code, "", text); }
  void Send(int32_t code, const std::string& receiver, const std::string& text) override {
    lan_->Queue({code, receiver, name_, text});
  }
  std::string ComputerName() const override { return name_; }

  bool Accepts(const TAgentPacket& packet) const { return handler_ && Reaches(packet.Receiver); }
  const Handler& handler() const { return handler_; }

 private:
  std::shared_ptr<TInProcessLan> lan_;
  std::string name_;
  Handler handler_;
};

std::shared_ptr<TInProcessLan> TInProcessLan::Create() {
  return std::shared_ptr<TInProcessLan>(new TInProcessLan());
}

std::unique_ptr<TAgentBus> TInProcessLan::Join(const std::string& computerName) {
  return std::make_unique<Node>(shared_from_this(), computerName);
}

void TInProcessLan::Queue(TAgentPacket packet) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(packet));
  }
  // A hand-over that runs after the LAN is gone does nothing. Each queued packet schedules one
  // Deliver, but the first drains the queue, so later ones find it empty and return.
  std::weak_ptr<TInProcessLan> lan = weak_from_this();
  base::Queue([lan] {
    if (auto alive = lan.lock())
      alive->Deliver();
  });
}

void TInProcessLan::Deliver() {
  for (;;) {
    TAgentPacket packet;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty())
        return;
      packet = std::move(queue_.front());
      queue_.pop_front();
    }
    // A packet from a cut-off sender is dropped before the tap sees it; cut-off receivers are
    // skipped one by one below.
    if (cutOff_.count(packet.Dispatcher))
      continue;
    if (tap_)
      tap_(packet);
    // A handler may close its window and so leave the LAN: walk a copy, skip the gone.
    const std::vector<Node*> nodes = nodes_;
    for (Node* node : nodes) {
      // Looked up in the live list, because a node destroyed by an earlier handler has already
      // erased itself from it.
      if (std::find(nodes_.begin(), nodes_.end(), node) == nodes_.end() || !node->Accepts(packet) ||
          cutOff_.count(node->ComputerName()))
        continue;
      // As on the network bus, one handler's error neither stops the others nor the queue.
      try {
        node->handler()(packet);
      } catch (...) {
      }
    }
  }
}

void TInProcessLan::CutOff(const std::string& computerName, bool cut) {
  if (cut)
    cutOff_.insert(computerName);
  else
    cutOff_.erase(computerName);
}

std::size_t TInProcessLan::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace agent
