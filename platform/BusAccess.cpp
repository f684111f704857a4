#include "platform/BusAccess.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>

namespace platform {

namespace {

// Fixed: every copy of a LAN must derive the same key from the same secret. The count
// makes one guess cost about a tenth of a second on an ordinary processor; a copy
// derives its key once at start.
constexpr std::string_view kKeySalt = "nimbrel LAN bus key 1";
constexpr int kKeyIterations = 200000;

std::optional<std::uint32_t> ParseIpv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.')
        return std::nullopt;
      text.remove_prefix(1);
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const std::size_t digits = static_cast<std::size_t>(end - text.data());
    if (error != std::errc{} || digits == 0 || digits > 3 || value > 255)
      return std::nullopt;
    address = (address << 8) | value;
    text.remove_prefix(digits);
  }
  if (!text.empty())
    return std::nullopt;
  return address;
}

std::optional<HostNetwork> ParseHostNetwork(std::string_view item) {
  HostNetwork network;
  const std::size_t slash = item.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view prefix = item.substr(slash + 1);
    const auto [end, error] =
        std::from_chars(prefix.data(), prefix.data() + prefix.size(), network.Prefix);
    if (error != std::errc{} || end != prefix.data() + prefix.size() || prefix.empty() ||
        network.Prefix < 0 || network.Prefix > 32)
      return std::nullopt;
    item = item.substr(0, slash);
  }
  const auto address = ParseIpv4(item);
  if (!address)
    return std::nullopt;
  network.Address = *address;
  return network;
}

}  // namespace

bool HostNetwork::Contains(std::uint32_t address) const {
  const std::uint32_t mask = Prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - Prefix);
  return (address & mask) == (Address & mask);
}

std::optional<std::vector<HostNetwork>> ParseHostNetworks(std::string_view text,
                                                          std::string& error) {
  std::vector<HostNetwork> networks;
  constexpr std::string_view kSeparators = ", \t;";
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(kSeparators);
    if (start == std::string_view::npos)
      break;
    text.remove_prefix(start);
    const std::string_view item = text.substr(0, text.find_first_of(kSeparators));
    text.remove_prefix(item.size());
    const auto network = ParseHostNetwork(item);
    if (!network) {
      error = std::string(item.substr(0, 64));
      return std::nullopt;
    }
    networks.push_back(*network);
  }
  return networks;
}

std::string FormatIpv4(std::uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::string DeriveBusKey(std::string_view secret) {
  if (secret.empty())
    return {};
  std::string key(kBusKeySize, '\0');
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(kKeySalt.data()),
                        static_cast<int>(kKeySalt.size()), kKeyIterations, EVP_sha256(),
                        static_cast<int>(key.size()),
                        reinterpret_cast<unsigned char*>(key.data())) != 1)
    return {};
  return key;
}

std::string BusTag(std::string_view key, std::string_view data) {
  std::string tag(kBusTagSize, '\0');
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(),
            reinterpret_cast<unsigned char*>(tag.data()), &length) ||
      length != kBusTagSize)
    return {};
  return tag;
}

bool BusTagMatches(std::string_view key, std::string_view data, std::string_view tag) {
  if (tag.size() != kBusTagSize)
    return false;
  const std::string expected = BusTag(key, data);
  return expected.size() == kBusTagSize &&
         CRYPTO_memcmp(expected.data(), tag.data(), kBusTagSize) == 0;
}

}  // namespace platform
