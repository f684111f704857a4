// The Linux implementation of platform/MailSlot.h on UDP/IPv4 sockets.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "platform/MailSlot.h"
#include "platform/MailSlotEnvelope.h"
#include "platform/PosixFile.h"
#include "platform/ProfileFile.h"
#include "platform/RecentWrites.h"
#include "platform/ReplayGuard.h"
#include "platform/SystemIdentity.h"

namespace platform {

namespace {

constexpr std::uint16_t kFirstPort = 61000;
constexpr std::uint16_t kLastPort = 65535;
// The largest UDP payload over IPv4.
constexpr std::size_t kMaxPayload = 65507;
// Bursts of notifications arrive faster than a busy main thread takes them; the kernel
// caps this at net.core.rmem_max (4 MiB on Debian 12).
constexpr int kReceiveBuffer = 4 << 20;
// The pause before a wait that failed for want of kernel memory is tried again.
constexpr int kPollRetryMilliseconds = 5;

sockaddr_in Ipv4(in_addr_t hostOrderAddress, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(hostOrderAddress);
  return address;
}

// A write id nobody can foresee from the ids already on the wire, so a host that has seen a
// copy's writes cannot send ahead of it under its next id and have the real write
// dropped as a repeat.
std::uint64_t UnpredictableWriteId() {
  std::uint64_t id = 0;
  if (::getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id)) {
    static std::atomic<std::uint64_t> fallback{std::random_device{}()};
    id = fallback.fetch_add(0x9E3779B97F4A7C15u, std::memory_order_relaxed);
  }
  return id;
}

bool IsLoopback(const sockaddr_in& address) {
  return (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

// Computer names and the IPv4 address each was last heard from. Shared by the readers,
// which learn, and the writers, which may run on any thread.
class AddressBook {
 public:
  void Learn(std::string_view computer, in_addr address) {
    if (computer.empty())
      return;
    std::lock_guard lock(mutex_);
    addresses_[SlotNameKey(computer)] = address;
  }
  std::optional<in_addr> Find(std::string_view computer) const {
    std::lock_guard lock(mutex_);
    auto it = addresses_.find(SlotNameKey(computer));
    if (it == addresses_.end())
      return std::nullopt;
    return it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, in_addr, std::less<>> addresses_;
};

// The IPv4 addresses of this host's interfaces, host byte order.
std::vector<std::uint32_t> OwnAddresses() {
  std::vector<std::uint32_t> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0)
    return addresses;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
    if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
      addresses.push_back(
          ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr));
  ::freeifaddrs(list);
  return addresses;
}

// The mailbox a payload of either envelope version is for, without checking anything
// else; nullopt for a foreign payload.
std::optional<std::string_view> MailboxOf(std::string_view payload) {
  if (payload.starts_with(kSignedMailSlotMagic))
    payload = payload.substr(kSignedMailSlotMagic.size());
  else if (payload.starts_with(kMailSlotMagic))
    payload = payload.substr(kMailSlotMagic.size());
  else
    return std::nullopt;
  if (payload.empty())
    return std::nullopt;
  const std::size_t length = static_cast<unsigned char>(payload[0]);
  if (length == 0 || payload.size() - 1 < length)
    return std::nullopt;
  return payload.substr(1, length);
}

struct AccessRules {
  BusAccess access;
  std::shared_ptr<BusClock> clock;
  BusScope scope = BusScope::Loopback;
};

class UdpMailSlotReader final : public MailSlotReader {
 public:
  UdpMailSlotReader(UniqueFd socket, std::string mailbox, std::shared_ptr<AddressBook> book,
                    std::shared_ptr<const AccessRules> rules)
      : socket_(std::move(socket)),
        mailbox_(std::move(mailbox)),
        book_(std::move(book)),
        rules_(std::move(rules)),
        buffer_(kMaxPayload + 1) {
    if (rules_->access.AllowedHosts || rules_->access.Signed())
      ownAddresses_ = OwnAddresses();
  }

  bool WaitForDatagram(std::chrono::milliseconds timeout) override {
    pollfd entry{socket_.Get(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    return ready > 0 && (entry.revents & POLLIN);
  }

  bool WaitForDatagram(const StopEvent& stop) override {
    pollfd entries[] = {{socket_.Get(), POLLIN, 0}, {stop.Descriptor(), POLLIN, 0}};
    for (;;) {
      if (::poll(entries, 2, -1) < 0) {
        // Interrupted, or short of kernel memory: try again, after a pause in the second
        // case so that a lasting shortage does not spin.
        if (errno != EINTR)
          ::poll(nullptr, 0, kPollRetryMilliseconds);
        continue;
      }
      if (entries[1].revents != 0)
        return false;
      // Also for an error reported on the socket: Read takes it away.
      return true;
    }
  }

  std::optional<ReceivedDatagram> Read() override {
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t size = ::recvfrom(socket_.Get(), buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &fromLength);
      if (size < 0) {
        if (errno == EINTR)
          continue;
        return std::nullopt;  // EAGAIN: nothing waits
      }
      const std::string_view payload(buffer_.data(), static_cast<std::size_t>(size));
      const std::uint32_t source = ntohl(from.sin_addr.s_addr);
      const auto envelope = Admit(payload, source);
      if (!envelope)
        continue;
      book_->Learn(envelope->computer, from.sin_addr);
      return ReceivedDatagram{std::string(envelope->datagram), source};
    }
  }

  std::uint64_t Discarded() const override { return discarded_.load(std::memory_order_relaxed); }

  RefusalCounts Refusals() const override {
    RefusalCounts counts{};
    for (std::size_t i = 0; i < kRefusalKinds; ++i)
      counts[i] = refusals_[i].load(std::memory_order_relaxed);
    return counts;
  }

  void SetRefusalObserver(std::function<void(const RefusedDatagram&)> observer) override {
    observer_ = std::move(observer);
  }

 private:
  // The envelope of a datagram this reader delivers; nullopt when it is discarded or
  // refused. Checks cost no more than one HMAC: nothing of the datagram is decoded here.
  std::optional<MailSlotEnvelope> Admit(std::string_view payload, std::uint32_t source) {
    const auto mailbox = MailboxOf(payload);
    if (!mailbox || !SameSlotName(*mailbox, mailbox_))
      return Discard();
    const BusAccess& access = rules_->access;
    if (access.AllowedHosts && !HostAllowed(source, *access.AllowedHosts))
      return Refuse(Refusal::HostNotAllowed, source, payload);
    if (!access.Signed()) {
      if (payload.starts_with(kSignedMailSlotMagic))
        return Refuse(Refusal::UnexpectedTag, source, payload);
      auto envelope = UnwrapMailSlotDatagram(payload);
      if (!envelope || !recent_.FirstSight(envelope->computer, envelope->writeId))
        return Discard();
      return envelope;
    }
    switch (CheckSignedMailSlotDatagram(payload, access.Key)) {
      case SignedEnvelopeCheck::NotSigned:
        return Refuse(Refusal::Untagged, source, payload);
      case SignedEnvelopeCheck::BadTag:
        return Refuse(Refusal::BadTag, source, payload);
      case SignedEnvelopeCheck::Valid:
        break;
    }
    auto envelope = UnwrapSignedMailSlotDatagram(payload);
    if (!envelope)
      return Discard();
    rules_->clock->Learn(envelope->sentAt);
    // An empty signed datagram carries only its writer's clock (below).
    if (envelope->datagram.empty())
      return Discard();
    switch (guard_.Check(envelope->computer, envelope->writeId, envelope->sentAt,
                         rules_->clock->Now(), std::chrono::steady_clock::now())) {
      case ReplayGuard::Verdict::Fresh:
        return envelope;
      case ReplayGuard::Verdict::Duplicate:
        return Discard();
      case ReplayGuard::Verdict::Replayed:
        return Refuse(Refusal::Replayed, source, payload);
      case ReplayGuard::Verdict::Stale:
        AnswerWithClock(source);
        return Refuse(Refusal::Stale, source, payload);
    }
    return Discard();
  }

  // Tells a copy whose datagram was stale what time the bus keeps (ClockAnswers).
  void AnswerWithClock(std::uint32_t source) {
    // This host's copies share its clock; the answer would only come back here.
    if (std::ranges::find(ownAddresses_, source) != ownAddresses_.end() ||
        !answers_.ShouldAnswer(source, std::chrono::steady_clock::now()))
      return;
    const sockaddr_in target = Ipv4(source, MailSlotPort(mailbox_));
    // The scope's guard, as for every write: loopback never lets a datagram leave.
    if (rules_->scope == BusScope::Loopback && !IsLoopback(target))
      return;
    const std::string computer = ComputerName();
    const std::string beacon = WrapSignedMailSlotDatagram(
        {mailbox_, computer, UnpredictableWriteId(), {}, rules_->clock->Now()}, rules_->access.Key);
    if (!beacon.empty())
      ::sendto(socket_.Get(), beacon.data(), beacon.size(), MSG_DONTWAIT,
               reinterpret_cast<const sockaddr*>(&target), sizeof target);
  }

  bool HostAllowed(std::uint32_t source, const std::vector<HostNetwork>& allowed) const {
    // This host's own broadcasts come back over loopback and over its LAN interfaces.
    if (std::ranges::find(ownAddresses_, source) != ownAddresses_.end())
      return true;
    return std::ranges::any_of(allowed,
                               [source](const HostNetwork& net) { return net.Contains(source); });
  }

  std::nullopt_t Discard() {
    discarded_.fetch_add(1, std::memory_order_relaxed);
    return std::nullopt;
  }

  std::nullopt_t Refuse(Refusal reason, std::uint32_t source, std::string_view payload) {
    refusals_[static_cast<std::size_t>(reason)].fetch_add(1, std::memory_order_relaxed);
    if (observer_)
      observer_(RefusedDatagram{reason, source, payload});
    return std::nullopt;
  }

  UniqueFd socket_;
  std::string mailbox_;
  std::shared_ptr<AddressBook> book_;
  std::shared_ptr<const AccessRules> rules_;
  std::vector<std::uint32_t> ownAddresses_;
  std::vector<char> buffer_;
  RecentWrites recent_;
  ReplayGuard guard_;
  ClockAnswers answers_;
  std::atomic<std::uint64_t> discarded_{0};
  std::array<std::atomic<std::uint64_t>, kRefusalKinds> refusals_{};
  std::function<void(const RefusedDatagram&)> observer_;
};

class UdpMailSlots final : public MailSlots {
 public:
  UdpMailSlots(BusScope scope, BusAccess access)
      : scope_(scope),
        book_(std::make_shared<AddressBook>()),
        rules_(std::make_shared<AccessRules>(
            AccessRules{std::move(access), std::make_shared<BusClock>(), scope})),
        sender_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    if (sender_.Valid() && scope_ == BusScope::Lan) {
      const int on = 1;
      ::setsockopt(sender_.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
  }

  std::unique_ptr<MailSlotReader> Create(const std::string& mailbox) override {
    if (mailbox.empty() || mailbox.size() > 255)
      return nullptr;
    UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.Valid())
      return nullptr;
    // No SO_REUSEADDR: a second holder of the mailbox on this host must fail to bind.
    ::setsockopt(socket.Get(), SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    const sockaddr_in address =
        Ipv4(scope_ == BusScope::Lan ? INADDR_ANY : INADDR_LOOPBACK, MailSlotPort(mailbox));
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      return nullptr;
    return std::make_unique<UdpMailSlotReader>(std::move(socket), mailbox, book_, rules_);
  }

  bool Write(const std::string& receiver, const std::string& mailbox,
             std::string_view datagram) override {
    if (!sender_.Valid())
      return false;
    const std::string computer = ComputerName();
    const MailSlotEnvelope envelope{mailbox, computer, UnpredictableWriteId(), datagram,
                                    rules_->clock->Now()};
    const std::string payload = rules_->access.Signed()
                                    ? WrapSignedMailSlotDatagram(envelope, rules_->access.Key)
                                    : WrapMailSlotDatagram(envelope);
    if (payload.empty() || payload.size() > kMaxPayload)
      return false;
    bool sent = false;
    for (sockaddr_in target : Targets(receiver, computer)) {
      // The last guard of the scope: loopback never lets a datagram leave the host.
      if (scope_ == BusScope::Loopback && !IsLoopback(target))
        continue;
      target.sin_port = htons(MailSlotPort(mailbox));
      if (::sendto(sender_.Get(), payload.data(), payload.size(), 0,
                   reinterpret_cast<const sockaddr*>(&target), sizeof target) >= 0)
        sent = true;
    }
    return sent;
  }

  BusScope Scope() const override { return scope_; }

 private:
  std::vector<sockaddr_in> Targets(const std::string& receiver, const std::string& self) const {
    const sockaddr_in loopback = Ipv4(INADDR_LOOPBACK, 0);
    if (receiver == "*") {
      std::vector<sockaddr_in> targets;
      if (scope_ == BusScope::Lan)
        targets = BroadcastAddresses();
      // Also when the broadcasts loop back to this host: the reader drops the second copy.
      targets.push_back(loopback);
      return targets;
    }
    if (receiver == "." || (!self.empty() && SameSlotName(receiver, self)))
      return {loopback};
    if (receiver.empty())
      return {};
    if (auto learned = book_->Find(receiver)) {
      sockaddr_in target{};
      target.sin_family = AF_INET;
      target.sin_addr = *learned;
      return {target};
    }
    if (scope_ == BusScope::Lan)
      if (auto resolved = Resolve(receiver))
        return {*resolved};
    return {};
  }

  static std::vector<sockaddr_in> BroadcastAddresses() {
    std::vector<sockaddr_in> targets;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
      return targets;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      const unsigned flags = entry->ifa_flags;
      if (!(flags & IFF_UP) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK) ||
          !entry->ifa_broadaddr || entry->ifa_broadaddr->sa_family != AF_INET)
        continue;
      targets.push_back(*reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr));
    }
    ::freeifaddrs(list);
    return targets;
  }

  static std::optional<sockaddr_in> Resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
      return std::nullopt;
    const sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    return address;
  }

  BusScope scope_;
  std::shared_ptr<AddressBook> book_;
  std::shared_ptr<const AccessRules> rules_;
  UniqueFd sender_;
};

}  // namespace

std::optional<BusScope> ParseBusScope(std::string_view text) {
  const std::string upper = SlotNameKey(text);
  if (upper == "LOOPBACK")
    return BusScope::Loopback;
  if (upper == "LAN")
    return BusScope::Lan;
  return std::nullopt;
}

BusScope ReadBusScope(const std::string& settingsFile) {
  std::string source = "NIMBREL_BUS";
  std::optional<std::string> text;
  if (const char* variable = std::getenv("NIMBREL_BUS"); variable && *variable) {
    text = variable;
  } else {
    ProfileFile profile;
    if (!settingsFile.empty() && !ProfileFile::Load(settingsFile, profile)) {
      text = profile.Value("Bus", "Scope");
      source = settingsFile + " [Bus] Scope";
    }
  }
  if (!text)
    return BusScope::Loopback;
  if (auto scope = ParseBusScope(*text))
    return *scope;
  std::cerr << "nimbrel: " << source << " is \"" << *text
            << "\", not \"loopback\" or \"lan\"; the bus stays on this machine (loopback)\n";
  return BusScope::Loopback;
}

std::uint16_t MailSlotPort(std::string_view mailbox) {
  std::uint32_t hash = 2166136261u;
  for (char ch : SlotNameKey(mailbox)) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>(kFirstPort + hash % (kLastPort - kFirstPort + 1u));
}

std::unique_ptr<MailSlots> CreateUdpMailSlots(BusScope scope, BusAccess access) {
  return std::make_unique<UdpMailSlots>(scope, std::move(access));
}

const char* RefusalReason(Refusal refusal) {
  switch (refusal) {
    case Refusal::HostNotAllowed:
      return "host not in AllowedHosts";
    case Refusal::Untagged:
      return "no authentication tag";
    case Refusal::BadTag:
      return "wrong authentication tag";
    case Refusal::UnexpectedTag:
      return "signed, but this copy has no bus secret";
    case Refusal::Replayed:
      return "replayed";
    case Refusal::Stale:
      return "too old";
  }
  return "refused";
}

const char* RefusalKey(Refusal refusal) {
  switch (refusal) {
    case Refusal::HostNotAllowed:
      return "host";
    case Refusal::Untagged:
      return "untagged";
    case Refusal::BadTag:
      return "bad-tag";
    case Refusal::UnexpectedTag:
      return "unexpected-tag";
    case Refusal::Replayed:
      return "replayed";
    case Refusal::Stale:
      return "stale";
  }
  return "refused";
}

}  // namespace platform
