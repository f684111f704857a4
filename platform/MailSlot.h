// The stand-in for Windows mailslots: one-way datagrams to a named mailbox on this
// machine, on one named machine, or on every machine in scope, carried over UDP.
//
// - A mailbox name selects one UDP port (MailSlotPort), so every copy agrees without
//   configuration. Only one process per host can hold a mailbox: the socket is bound
//   without address reuse. A process that could not create its mailbox still writes.
// - Each datagram travels in an envelope (platform/MailSlotEnvelope.h) naming the
//   mailbox and the sending computer; readers never see datagrams of another mailbox
//   or of a foreign protocol on the same port.
// - Writing to "*" reaches every copy in scope, the writer's own included; writing to a
//   computer name reaches that machine only, at the address learned from its own
//   envelopes, or else from name resolution. A name that cannot be reached loses the
//   datagram, as a mailslot write to an unknown machine did.
// - Scope `loopback` keeps every datagram on 127.0.0.1; scope `lan` broadcasts on every
//   broadcast-capable interface.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/BusAccess.h"
#include "platform/StopEvent.h"

namespace platform {

enum class BusScope { Loopback, Lan };

// "loopback" or "lan", in any letter case; nullopt for anything else.
std::optional<BusScope> ParseBusScope(std::string_view text);

// The scope a copy runs in: the environment variable NIMBREL_BUS when set, else the key
// "Scope" of the section "Bus" in the settings file, else loopback. A value that is
// neither name falls back to loopback, never to the wider scope, with a warning on
// standard error.
BusScope ReadBusScope(const std::string& settingsFile);

// The UDP port of a mailbox: an FNV-1a hash of the ASCII-upper-cased name into
// 61000..65535. That is the top of the dynamic range, above the ports Linux hands out
// to unbound sockets (32768..60999), so a sending socket never sits on a mailbox.
std::uint16_t MailSlotPort(std::string_view mailbox);

// One datagram as a reader takes it from its mailbox.
struct ReceivedDatagram {
  std::string bytes;         // without the envelope
  std::uint32_t source = 0;  // the IPv4 address it came from, in host byte order
};

// Why a reader refused a datagram of its mailbox (platform/BusAccess.h).
enum class Refusal {
  HostNotAllowed,  // from a host outside AllowedHosts
  Untagged,        // unsigned, to a copy that has the LAN's secret
  BadTag,          // signed, but the tag does not match (another secret, or altered)
  UnexpectedTag,   // signed, to a copy without a secret, which cannot check it
  Replayed,        // a signed write taken before, sent again
  Stale,           // a signed write older than the freshness window
};
inline constexpr std::size_t kRefusalKinds = 6;
using RefusalCounts = std::array<std::uint64_t, kRefusalKinds>;

// A short English reason ("no tag", ...) and a one-word key ("untagged", ...).
const char* RefusalReason(Refusal refusal);
const char* RefusalKey(Refusal refusal);

struct RefusedDatagram {
  Refusal Reason;
  std::uint32_t Source = 0;  // IPv4, host byte order
  std::string_view Payload;  // the whole UDP payload, envelope included; unchecked
};

// The receiving end of one mailbox on this host (CreateMailslot, GetMailslotInfo and
// ReadFile). Waiting and reading may happen on different threads.
class MailSlotReader {
 public:
  virtual ~MailSlotReader() = default;

  // Waits up to timeout until a datagram is waiting; true when one is. It may still turn
  // out to be one that Read discards.
  virtual bool WaitForDatagram(std::chrono::milliseconds timeout) = 0;
  // Waits, with no time limit, until a datagram is waiting (true) or stop is signalled
  // (false; also when both are), so a listener sleeps until there is work or an end.
  // stop must be Valid.
  virtual bool WaitForDatagram(const StopEvent& stop) = 0;

  // The next waiting datagram of this mailbox; nullopt when none waits. Never blocks.
  // Foreign datagrams and second copies of one write (the same sending computer and
  // write id) are discarded on the way and counted in Discarded().
  virtual std::optional<ReceivedDatagram> Read() = 0;

  virtual std::uint64_t Discarded() const = 0;

  // Datagrams of this mailbox refused by the access rules, by reason. Not in Discarded().
  virtual RefusalCounts Refusals() const { return {}; }
  // Called from Read, on the reading thread, for each refused datagram; the payload view
  // lives only for the call. Set before reading starts.
  virtual void SetRefusalObserver(std::function<void(const RefusedDatagram&)> observer) {
    (void)observer;
  }
};

// The mailslot system of one process.
class MailSlots {
 public:
  virtual ~MailSlots() = default;

  // Opens the mailbox on this host; nullptr when another process (or another reader of
  // this one) holds it, or when the name is empty or longer than 255 bytes.
  virtual std::unique_ptr<MailSlotReader> Create(const std::string& mailbox) = 0;

  // Writes one datagram to the mailbox on receiver ("*": every machine in scope). False
  // when it went nowhere: an unknown or unreachable name, an invalid mailbox, a datagram
  // too large for UDP. Safe to call from any thread.
  virtual bool Write(const std::string& receiver, const std::string& mailbox,
                     std::string_view datagram) = 0;

  virtual BusScope Scope() const = 0;
};

// The UDP implementation. Throws nothing; a host without sockets gets a system whose
// Create and Write fail. With a key in access every write is signed and every reader
// takes only signed, fresh datagrams; with AllowedHosts readers take only those hosts'
// (and this host's own). Without either, the datagrams are exactly the unsigned ones.
std::unique_ptr<MailSlots> CreateUdpMailSlots(BusScope scope, BusAccess access = {});

}  // namespace platform
