// The envelope in front of every mailslot datagram on UDP. It lets a receiver drop what
// is not for its mailbox (a foreign protocol, or another mailbox whose name hashes to
// the same port), tells it which computer wrote (so replies can be unicast), and carries
// a write id so that a copy arriving twice (broadcast on two interfaces, or broadcast
// and loopback) is delivered once.
//
//   offset  size  field
//   0       4     magic "NMB" and the version byte 0x01
//   4       1     mailbox name length m (1..255)
//   5       m     mailbox name as written by the sender
//   5+m     1     computer name length c (0..255)
//   6+m     c     sender's computer name
//   6+m+c   8     write id, little-endian
//   14+m+c  ...   the datagram bytes, to the end of the UDP payload
//
// Copies of a LAN that shares a secret sign their envelopes instead, under version byte
// 0x02, so that a copy without the secret (or one that predates it) drops them as foreign
// rather than acting on what it cannot check:
//
//   0       4     magic "NMB" and the version byte 0x02
//   4       ...   mailbox, computer and write id as above
//   14+m+c  8     the sender's bus clock when it wrote, in ms since 1970, little-endian
//   22+m+c  ...   the datagram bytes
//   end-32  32    HMAC-SHA256 of everything before it, under the LAN's key
//
// The tag is checked before any field is read, so a forged or damaged datagram costs one
// HMAC and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct MailSlotEnvelope {
  std::string_view mailbox;
  std::string_view computer;
  std::uint64_t writeId = 0;
  std::string_view datagram;  // the bytes after the envelope
  // Signed envelopes only: when it was written, on the sender's bus clock (ms).
  std::int64_t sentAt = 0;
};

inline constexpr std::string_view kMailSlotMagic{"NMB\x01", 4};
inline constexpr std::string_view kSignedMailSlotMagic{"NMB\x02", 4};

// The UDP payload for one write; "" when the mailbox is empty or a name is longer than
// 255 bytes.
std::string WrapMailSlotDatagram(const MailSlotEnvelope& envelope);

// The envelope of a UDP payload; nullopt when it is not one (wrong magic, a length that
// runs past the end). The views point into payload.
std::optional<MailSlotEnvelope> UnwrapMailSlotDatagram(std::string_view payload);

// The signed UDP payload for one write under key (platform/BusAccess.h); "" as above or
// without a key.
std::string WrapSignedMailSlotDatagram(const MailSlotEnvelope& envelope, std::string_view key);

enum class SignedEnvelopeCheck {
  NotSigned,  // no signed magic: an unsigned envelope or something foreign
  BadTag,     // signed magic, but too short for a tag or a tag that does not match
  Valid,
};
// Checks the tag of a payload before anything in it is trusted.
SignedEnvelopeCheck CheckSignedMailSlotDatagram(std::string_view payload, std::string_view key);

// The envelope of a signed payload whose tag was checked; nullopt when its fields do not
// fit. The views point into payload.
std::optional<MailSlotEnvelope> UnwrapSignedMailSlotDatagram(std::string_view payload);

// Mailbox and computer names compare as Windows compared them: without regard to ASCII
// letter case.
bool SameSlotName(std::string_view a, std::string_view b);

// The name with ASCII letters upper-cased: names SameSlotName calls the same have one key
// (for maps and hashes of names).
std::string SlotNameKey(std::string_view name);

}  // namespace platform
