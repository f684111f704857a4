#include "platform/SystemIdentity.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// A field of the effective user's passwd entry; "" when there is no entry.
std::string PasswdField(char* passwd::*field) {
  const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  while (true) {
    const int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->*field == nullptr)
      return {};
    return found->*field;
  }
}

}  // namespace

std::string ComputerName() {
  // HOST_NAME_MAX is 64 on Linux; the spare room keeps the text terminated even when
  // gethostname truncates.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0)
    return {};
  std::string host(name);
  return host.substr(0, host.find('.'));
}

std::string UserName() {
  return PasswdField(&passwd::pw_name);
}

int ProcessId() {
  return static_cast<int>(getpid());
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  return PasswdField(&passwd::pw_dir);
}

}  // namespace platform
