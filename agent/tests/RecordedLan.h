// A LAN of copies inside the test process that records every packet it delivers, for
// the session tests and the window tests alike.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "agent/InProcessBus.h"

namespace agent::testing {

class RecordedLan {
 protected:
  RecordedLan() {
    lan_->SetTap([this](const TAgentPacket& packet) { packets_.push_back(packet); });
  }
  RecordedLan(const RecordedLan&) = delete;
  RecordedLan& operator=(const RecordedLan&) = delete;

  // Every packet with that code delivered so far.
  std::vector<TAgentPacket> Packets(int32_t code) const {
    std::vector<TAgentPacket> found;
    for (const TAgentPacket& packet : packets_) {
      if (packet.MsgId == code)
        found.push_back(packet);
    }
    return found;
  }

  std::shared_ptr<TInProcessLan> lan_ = TInProcessLan::Create();
  std::vector<TAgentPacket> packets_;
};

}  // namespace agent::testing
