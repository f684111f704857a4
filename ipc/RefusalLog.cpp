/*
 * Limits how many log lines refused datagrams produce, and formats those lines. Note drops
 * timestamps older than a minute, then applies an overall cap of kLinesPerMinute lines. It also
 * enforces a per-host interval of kPerHost, kept in a map of at most kHosts sources. Only a
 * refusal that passes both checks is decoded by DescribeRefusal for its claimed code.
 */
#include "ipc/RefusalLog.h"

#include "ipc/NotifyCodes.h"
#include "ipc/NotifyPacket.h"
#include "platform/MailSlotEnvelope.h"

namespace ipc {

namespace {

const char* CodeName(std::int32_t code) {
  switch (code) {
    case NM_CONNECT:
      return "connect";
    case NM_DISCONNECT:
      return "disconnect";
    case NM_QUERYLINE:
      return "query";
    default:
      return IsLineStateCode(code) ? "line state" : nullptr;
  }
}

std::optional<std::int32_t> ClaimedCode(std::string_view payload) {
  auto envelope = platform::UnwrapMailSlotDatagram(payload);
  if (!envelope)
    envelope = platform::UnwrapSignedMailSlotDatagram(payload);
  // Only a datagram that starts with a packet marker is parsed; anything else yields no code.
  if (!envelope || envelope->datagram.empty() ||
      (envelope->datagram.front() != kPlainPacketMarker &&
       envelope->datagram.front() != kCompressedPacketMarker))
    return std::nullopt;
  try {
    TNotifyPacket packet;
    packet.LoadFromText(envelope->datagram);
    return packet.MsgId;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> TRefusalLog::Note(const platform::RefusedDatagram& refused,
                                             Clock::time_point now) {
  while (!lines_.empty() && now - lines_.front() >= std::chrono::minutes(1))
    lines_.pop_front();
  // The overall cap is checked before the host map, so a refusal past the cap does not update the
  // host's time.
  if (lines_.size() >= kLinesPerMinute)
    return std::nullopt;
  auto found = toldAt_.find(refused.Source);
  if (found != toldAt_.end()) {
    if (now - found->second < kPerHost)
      return std::nullopt;
    found->second = now;
  } else {
    // When the map is full, hosts whose interval has passed are dropped. If every entry is still
    // recent, the new host is not told, so forged sources cannot grow the map past kHosts.
    if (toldAt_.size() >= kHosts)
      std::erase_if(toldAt_, [now](const auto& entry) { return now - entry.second >= kPerHost; });
    if (toldAt_.size() >= kHosts)
      return std::nullopt;
    toldAt_.emplace(refused.Source, now);
  }
  // A time is recorded only for a told refusal, so suppressed refusals do not use up the minute's
  // lines.
  lines_.push_back(now);
  return DescribeRefusal(refused);
}

std::string DescribeRefusal(const platform::RefusedDatagram& refused) {
  std::string code = "?";
  if (const auto claimed = ClaimedCode(refused.Payload)) {
    code = std::to_string(*claimed);
    if (const char* name = CodeName(*claimed))
      code += std::string(" (") + name + ")";
  }
  return "refused code " + code + " from " + platform::FormatIpv4(refused.Source) + ": " +
         platform::RefusalReason(refused.Reason) + " (further refusals from this host are " +
         "only counted for a minute)";
}

std::string FormatRefusalCounts(const platform::RefusalCounts& counts) {
  std::string text;
  // Every refusal kind appears, including those with a count of 0, separated by single spaces.
  for (std::size_t i = 0; i < platform::kRefusalKinds; ++i) {
    if (!text.empty())
      text += ' ';
    text += platform::RefusalKey(static_cast<platform::Refusal>(i));
    text += '=';
    text += std::to_string(counts[i]);
  }
  return text;
}

}  // namespace ipc
