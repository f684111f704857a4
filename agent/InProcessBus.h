// A bus between copies of the agent inside one process, each under a computer name of
// its own: packets are queued and delivered on the main thread through the main-thread
// hand-over (base::Queue), in order, as the network bus delivers them. The tests run a server and
// its clients this way; a program without the network bus runs as a LAN of one.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "agent/AgentBus.h"

namespace agent {

class TInProcessLan : public std::enable_shared_from_this<TInProcessLan> {
 public:
  static std::shared_ptr<TInProcessLan> Create();

  // A copy's bus under computerName; it leaves the LAN when destroyed.
  std::unique_ptr<TAgentBus> Join(const std::string& computerName);

  // Delivers every packet queued so far (and those that handlers queue meanwhile).
  // Main thread; the hand-over calls it after each Post or Send.
  void Deliver();

  // A copy whose link is down: what it sends and what is sent to it is lost, as a
  // datagram is while a cable is out.
  void CutOff(const std::string& computerName, bool cut);

  // Packets queued and not yet delivered.
  std::size_t Pending() const;

  // Sees every packet as it is delivered, before the copies do (for logs and tests).
  void SetTap(std::function<void(const TAgentPacket&)> tap) { tap_ = std::move(tap); }

 private:
  class Node;
  TInProcessLan() = default;
  void Queue(TAgentPacket packet);

  mutable std::mutex mutex_;
  std::deque<TAgentPacket> queue_;
  std::vector<Node*> nodes_;      // main thread only
  std::set<std::string> cutOff_;  // main thread only
  std::function<void(const TAgentPacket&)> tap_;
};

}  // namespace agent
