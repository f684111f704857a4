// Decodes arbitrary datagrams as a listener receives them from the network. A read
// error is the only acceptable failure; a packet that decodes must survive being
// written and read again, and its attached object must rebuild or yield none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Exceptions.h"
#include "ipc/NotifyPacket.h"
#include "ipc/Units.h"

namespace {

bool SameFields(const ipc::TNotifyPacket& a, const ipc::TNotifyPacket& b) {
  return a.Receiver == b.Receiver && a.Dispatcher == b.Dispatcher && a.MsgId == b.MsgId &&
         a.UserName == b.UserName && a.ProcessId == b.ProcessId && a.MSG == b.MSG &&
         a.OBJ == b.OBJ && a.PrgName == b.PrgName;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ipc::StartUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  ipc::TNotifyPacket packet;
  try {
    packet.LoadFromText(datagram);
  } catch (const base::EReadError&) {
    return 0;
  }
  ipc::TNotifyPacket again;
  again.LoadFromText(packet.SaveToText());
  if (!SameFields(packet, again)) {
    std::abort();
  }
  packet.GetObj();
  return 0;
}
