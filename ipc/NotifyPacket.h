// TNotifyPacket: one notification on the bus, and its wire text (one datagram).
//
// The wire text is a marker byte and a body: "O" and the payload as it is, or "P" and
// CompressText of the payload when that text is strictly shorter. The payload is eight
// filer values (base/objects/ValueTags.h) with nothing before, between or after them:
//
//   Dispatcher, UserName, PrgName   string values
//   ProcessId                       integer value, 8-byte form (tag 0x13) above 2^31 - 1
//   Receiver                        string value
//   MsgId                           integer value
//   MSG, OBJ                        string values
//
// A string holding any byte >= 0x80 goes out as UTF-8 (tag 0x14) whatever the local
// code page and is read back into the local code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/objects/BaseObject.h"

namespace ipc {

inline constexpr char kPlainPacketMarker = 'O';
inline constexpr char kCompressedPacketMarker = 'P';

class TNotifyPacket : public base::TBaseObject {
  NIMBREL_CLASS(TNotifyPacket, base::TBaseObject)

  std::string Receiver;    // computer name it is meant for; "" or "*" is every machine
  std::string Dispatcher;  // computer name of the sender
  int32_t MsgId = 0;       // notification code
  std::string UserName;    // user running the sending process
  uint32_t ProcessId = 0;  // the sending process
  std::string MSG;         // free text that goes with the code
  std::string OBJ;         // an attached object in text form (compressed), or ""
  std::string PrgName;     // the sending program's file name without its extension

  // Who is sending: this computer's and user's names ("" when the system does not tell),
  // this process's id and the program's file name without directory or extension (a
  // name without an extension stays whole).
  void FillSender();

  // OBJ := ObjectToText(object, compressed); "" for no object. Raises for a class the
  // codec cannot write or an object too large to travel, leaving OBJ as it was.
  void SetObj(const base::TObject* object);
  // The object rebuilt from OBJ; nullptr when OBJ is empty or does not rebuild into a
  // persistent object (no error is reported). The caller owns the object.
  std::unique_ptr<base::TBaseObject> GetObj() const;

  // base::EWriteError when the payload is longer than kMaxDecompressedSize: no copy
  // would accept it.
  std::string SaveToText() const;
  // Fills the packet from a wire text; an empty text changes nothing. base::EReadError
  // for a body that ends early, holds a wrong tag or (form "P") does not decode; fields
  // read before the error keep their new values. Bytes after OBJ are ignored.
  void LoadFromText(std::string_view text);

  void DefineFields(base::FieldMode mode, base::FieldVisitor& visitor) override;
};

}  // namespace ipc
