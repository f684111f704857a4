/*
 * Reads the [Bus] section of a copy's settings file into a BusAccess: a key derived from a shared
 * secret and the host networks whose datagrams are taken. The secret comes from an enciphered
 * Secret value, or, only when Secret is absent or empty, from the plain-text file that SecretFile
 * names. Every problem found adds a notice, and any of them makes the result the locked rules of
 * LockedBusAccess instead of a partly filled access.
 */
#include "agent/BusAccessSettings.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "cipher/PasswordCipher.h"
#include "platform/PosixFile.h"
#include "platform/ProfileFile.h"

namespace agent {

namespace {

std::string SystemMessage(int error) {
  return std::error_code(error, std::system_category()).message();
}

}  // namespace

// O_NONBLOCK keeps the open from waiting on a FIFO placed at the path; fstat on the same
// descriptor then refuses it as not a regular file.
std::optional<std::string> ReadSecretFile(const std::string& file, std::string& error) {
  // O_NOFOLLOW and the checks on the open descriptor: what is checked is what is read.
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.Valid()) {
    error = file + ": " + SystemMessage(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = file + ": not a regular file";
    return std::nullopt;
  }
  // Tests both group and other bits: mode 0600 passes, while 0640 or 0604 is refused.
  if ((info.st_mode & 077) != 0) {
    error = file + ": others may read it (make it readable by its owner only: chmod 600)";
    return std::nullopt;
  }
  std::string text;
  if (const std::error_code failure = platform::ReadUpTo(fd.Get(), kMaxSecretBytes, text)) {
    error = file + ": " + SystemMessage(failure.value());
    return std::nullopt;
  }
  // A text longer than kMaxSecretBytes is refused as a whole rather than partly taken as the
  // secret.
  if (text.size() > kMaxSecretBytes) {
    error = file + ": longer than " + std::to_string(kMaxSecretBytes) + " bytes";
    return std::nullopt;
  }
  // Only the end is trimmed, so leading blanks stay part of the secret: "pass phrase \n" becomes
  // "pass phrase". A file of nothing but blanks ends up empty and is refused below.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  if (text.empty()) {
    error = file + ": empty";
    return std::nullopt;
  }
  return text;
}

// The key is random bytes, so no other host signs with it, and the empty AllowedHosts list admits
// no network.
platform::BusAccess LockedBusAccess() {
  std::string key(platform::kBusKeySize, '\0');
  if (::getrandom(key.data(), key.size(), 0) != static_cast<ssize_t>(key.size()))
    key.assign(platform::kBusKeySize, '\x5A');  // still no other copy's key
  return platform::BusAccess{std::move(key), std::vector<platform::HostNetwork>{}};
}

TBusAccessSettings LoadBusAccess(const std::string& settingsFile) {
  TBusAccessSettings loaded;
  platform::ProfileFile profile;
  // Load's error code is true on failure, so an empty name or a file that cannot be read gives the
  // default access with no notices.
  if (settingsFile.empty() || platform::ProfileFile::Load(settingsFile, profile))
    return loaded;
  bool locked = false;
  // fail does not stop the reading: later settings are still checked, so every problem is reported
  // in one pass.
  const auto fail = [&](const std::string& message) {
    loaded.Notices.push_back(message +
                             "; the bus takes nothing from other hosts until this is mended");
    locked = true;
  };

  const auto secretText = profile.Value(kBusSection, "Secret");
  const auto secretFile = profile.Value(kBusSection, "SecretFile");
  std::optional<std::string> secret;
  if (secretText && !secretText->empty()) {
    // Enciphering hides the secret from a glance, not from anyone who can read the file.
    struct stat info {};
    // Only the bits for other users are tested, unlike ReadSecretFile's 077: a group-readable file
    // is accepted here, and a world-readable one only earns a notice, not a lock.
    if (::stat(settingsFile.c_str(), &info) == 0 && (info.st_mode & 007) != 0)
      loaded.Notices.push_back(settingsFile +
                               " [Bus] Secret: every user of this machine may read the file; "
                               "make it readable by its owner (and group) only");
    try {
      // The second argument true deciphers; a damaged value throws, and the exception becomes a
      // failure instead of leaving the function.
      secret = cipher::CipherPassword(*secretText, true);
      if (secret->empty())
        fail(settingsFile + " [Bus] Secret: deciphers to nothing");
    } catch (const std::exception& error) {
      fail(settingsFile + " [Bus] Secret: cannot be deciphered (" + error.what() + ")");
    }
  } else if (secretFile && !secretFile->empty()) {
    std::string error;
    secret = ReadSecretFile(*secretFile, error);
    if (!secret)
      fail(settingsFile + " [Bus] SecretFile: " + error);
  }
  // A secret that has already failed is never turned into a key.
  if (secret && !secret->empty() && !locked) {
    loaded.Access.Key = platform::DeriveBusKey(*secret);
    if (loaded.Access.Key.empty())
      fail(settingsFile + " [Bus] Secret: no key could be made from it");
  }

  // A missing or empty AllowedHosts leaves the access's default host list in place.
  if (const auto hosts = profile.Value(kBusSection, "AllowedHosts"); hosts && !hosts->empty()) {
    std::string bad;
    if (auto networks = platform::ParseHostNetworks(*hosts, bad))
      loaded.Access.AllowedHosts = std::move(*networks);
    else
      fail(settingsFile + " [Bus] AllowedHosts: \"" + bad + "\" is no address or network");
  }
  // The whole access is replaced, so a key and a host list read successfully before a later
  // failure are discarded as well.
  if (locked)
    loaded.Access = LockedBusAccess();
  return loaded;
}

}  // namespace agent
