// Stand-in for the packet until the packet branch lands on main: the same interface,
// the "O" form only, no objects. Replaced wholesale by the real ipc/NotifyPacket.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Classes.h"

namespace ipc {

inline constexpr char kPlainPacketMarker = 'O';
inline constexpr char kCompressedPacketMarker = 'P';

class TNotifyPacket : public base::TPersistent {
  NIMBREL_CLASS(TNotifyPacket, base::TPersistent)

  std::string Receiver;
  std::string Dispatcher;
  int32_t MsgId = 0;
  std::string UserName;
  uint32_t ProcessId = 0;
  std::string MSG;
  std::string OBJ;
  std::string PrgName;

  void FillSender();
  void SetObj(const base::TObject* object);
  std::string SaveToText() const;
  void LoadFromText(std::string_view text);
};

}  // namespace ipc
