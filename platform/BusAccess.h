// Who a copy takes datagrams from: the key that signs and checks every envelope when the
// LAN shares a secret, and the hosts a copy hears at all.
//
// The secret is the lock: a host without it can neither make a datagram a keyed copy
// takes nor alter one in flight. The host filter is only a fence: a source address is
// whatever the sender writes into its packets, and anyone on the LAN can write any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An IPv4 network (or one host, prefix 32), addresses in host byte order.
struct HostNetwork {
  std::uint32_t Address = 0;
  int Prefix = 32;

  bool Contains(std::uint32_t address) const;
  friend bool operator==(const HostNetwork&, const HostNetwork&) = default;
};

// "192.168.1.0/24, 10.0.0.7": addresses and networks separated by commas, blanks or
// semicolons. nullopt, with the offending item in error, for anything else; "" gives an
// empty list.
std::optional<std::vector<HostNetwork>> ParseHostNetworks(std::string_view text,
                                                          std::string& error);
// "a.b.c.d" of an address in host byte order.
std::string FormatIpv4(std::uint32_t address);

inline constexpr std::size_t kBusKeySize = 32;
inline constexpr std::size_t kBusTagSize = 32;

// The key that signs the bus's envelopes, stretched from the secret so that a weak LAN
// secret costs an eavesdropper real work per guess. "" for an empty secret.
std::string DeriveBusKey(std::string_view secret);

// HMAC-SHA256 of data under key (kBusTagSize bytes).
std::string BusTag(std::string_view key, std::string_view data);
// Whether tag is the tag of data, compared in constant time.
bool BusTagMatches(std::string_view key, std::string_view data, std::string_view tag);

struct BusAccess {
  std::string Key;  // kBusKeySize bytes, or "" when the LAN shares no secret
  // Hosts whose datagrams are taken; nullopt takes every host. This host's own addresses
  // always pass.
  std::optional<std::vector<HostNetwork>> AllowedHosts;

  bool Signed() const { return !Key.empty(); }
};

}  // namespace platform
