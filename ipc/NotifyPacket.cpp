/*
 * Turns a notification packet into its one-datagram wire text and back, and attaches objects to
 * it. The kPayload table lists the eight fields in wire order. WritePayload and ReadPayload both
 * walk that table and pick each value's form from the member's type, so the two directions stay in
 * step. SaveToText refuses an oversized payload, then uses the compressed form when it is shorter
 * and the plain form otherwise. LoadFromText strips the marker, inflates when needed and reads the
 * table in the same order.
 */
#include "ipc/NotifyPacket.h"

#include <limits>
#include <type_traits>
#include <variant>

#include "base/AppPaths.h"
#include "base/Exceptions.h"
#include "base/objects/ObjReader.h"
#include "base/objects/ObjWriter.h"
#include "base/objects/Stream.h"
#include "ipc/OrvCompressor.h"
#include "platform/SystemIdentity.h"

namespace ipc {
namespace {

// The payload's values in wire order; the field's type selects the value form.
using PayloadField =
    std::variant<std::string TNotifyPacket::*, int32_t TNotifyPacket::*, uint32_t TNotifyPacket::*>;
// Reordering or adding entries changes the wire format, so peers reading the old order would
// misread packets.
const PayloadField kPayload[] = {
    &TNotifyPacket::Dispatcher, &TNotifyPacket::UserName, &TNotifyPacket::PrgName,
    &TNotifyPacket::ProcessId,  &TNotifyPacket::Receiver, &TNotifyPacket::MsgId,
    &TNotifyPacket::MSG,        &TNotifyPacket::OBJ,
};

// An unsigned 32-bit value written by the 64-bit rule. The 32-bit forms of a negative
// number keep their bits, as a reader of the 32-bit field always took them.
uint32_t ReadUnsigned32(base::TObjReader& reader) {
  // Read as 64 bits because the writer puts this field out with WriteInteger64.
  const int64_t value = reader.ReadInt64();
  // The accepted range is -2^31 to 2^32 - 1: for example, -1 becomes 0xFFFFFFFF, while 2^32 or
  // -2^31 - 1 raises EReadError.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<uint32_t>::max()) {
    throw base::EReadError(std::string(base::kInvalidPropertyValue));
  }
  return static_cast<uint32_t>(value);
}

void WritePayload(const TNotifyPacket& packet, base::TObjWriter& writer) {
  for (const PayloadField& field : kPayload) {
    std::visit(
        [&](auto member) {
          const auto& value = packet.*member;
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) {
            writer.WriteString(value);
          } else if constexpr (std::is_same_v<T, int32_t>) {
            writer.WriteInteger(value);
          } else {
            // Only ProcessId, the one unsigned field, takes this branch.
            writer.WriteInteger64(value);
          }
        },
        field);
  }
}

void ReadPayload(TNotifyPacket& packet, base::TObjReader& reader) {
  for (const PayloadField& field : kPayload) {
    std::visit(
        [&](auto member) {
          auto& value = packet.*member;
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::string>) {
            value = reader.ReadString();
          } else if constexpr (std::is_same_v<T, int32_t>) {
            value = reader.ReadInteger();
          } else {
            value = ReadUnsigned32(reader);
          }
        },
        field);
  }
}

}  // namespace

void TNotifyPacket::FillSender() {
  Dispatcher = base::GetLocalComputerName();
  UserName = base::GetLocalUserName();
  ProcessId = static_cast<uint32_t>(platform::ProcessId());
  PrgName = base::GetAppName();
}

void TNotifyPacket::SetObj(const base::TObject* object) {
  // If ObjectToText raises, the assignment never happens and OBJ keeps its old value.
  OBJ = ObjectToText(object, true);
}

std::unique_ptr<base::TBaseObject> TNotifyPacket::GetObj() const {
  if (OBJ.empty()) {
    return nullptr;
  }
  try {
    // Only base::Exception errors become nullptr here; any other exception passes to the caller.
    return base::DowncastOwned<base::TBaseObject>(TextToObject(OBJ, true));
  } catch (const base::Exception&) {
    return nullptr;
  }
}

std::string TNotifyPacket::SaveToText() const {
  base::TMemoryStream stream;
  {
    base::TObjWriter writer(stream);
    WritePayload(*this, writer);
    writer.FlushBuffer();
  }
  const std::string payload = stream.Bytes();
  // The size check runs on the uncompressed payload, the same bound a receiver enforces when
  // inflating.
  RefuseOversizedBody(payload);
  // Example: a 300-byte payload whose compressed text is 200 characters goes out as 'P' plus 200
  // characters. If the compressed text would be 300 or more, the payload goes out as 'O' plus the
  // 300 bytes.
  if (std::optional<std::string> compressed = CompressTextIfShorter(payload)) {
    return kCompressedPacketMarker + *compressed;
  }
  return kPlainPacketMarker + payload;
}

void TNotifyPacket::LoadFromText(std::string_view text) {
  if (text.empty()) {
    return;
  }
  // The first byte is the marker; any marker other than 'P' is read as the plain form.
  std::string_view body = text.substr(1);
  // Declared outside the branch so that body, which views it, stays valid after the branch ends.
  std::string inflated;
  if (text.front() == kCompressedPacketMarker) {
    inflated = DecompressText(body);
    body = inflated;
  }
  base::TMemoryStream stream(body);
  base::TObjReader reader(stream);
  ReadPayload(*this, reader);
}

// The last argument of each Value is true only for a non-empty text or a non-zero number.
void TNotifyPacket::DefineFields(base::FieldMode mode, base::FieldVisitor& visitor) {
  base::TBaseObject::DefineFields(mode, visitor);
  base::FieldDeclarer fields(mode, visitor);
  using base::FieldKind;
  fields.Value("UserName", FieldKind::String, UserName, !UserName.empty());
  fields.Value("Dispatcher", FieldKind::String, Dispatcher, !Dispatcher.empty());
  fields.Value("MsgId", FieldKind::Integer, MsgId, MsgId != 0);
  fields.Value("ProcessId", FieldKind::UInt32, ProcessId, ProcessId != 0);
  fields.Value("PrgName", FieldKind::String, PrgName, !PrgName.empty());
  fields.Value("MSG", FieldKind::String, MSG, !MSG.empty());
  fields.Value("OBJ", FieldKind::String, OBJ, !OBJ.empty());
  fields.Value("Receiver", FieldKind::String, Receiver, !Receiver.empty());
}

}  // namespace ipc
