#include "platform/ras/PhoneBook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/AsciiCase.h"
#include "platform/Module.h"
#include "platform/PortableCopy.h"
#include "platform/PosixFile.h"
#include "platform/ras/PhoneBookFile.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

struct PathOverride {
  std::mutex mutex;
  std::string path;
  bool create = false;
};

PathOverride& Override() {
  static PathOverride instance;
  return instance;
}

std::string ExecutableDirectory() {
  const std::string exe = ExecutableFileName();
  return exe.empty() ? exe : std::filesystem::path(exe).parent_path().string();
}

std::string ConfigDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config";
}

// Writes the initial phone book under a temporary name and links it into place, so a
// reader never sees a half-written file and two first uses at once do not clobber
// each other: the second link fails and the first file stays.
bool CreateInitialPhoneBook(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  ReplaceOptions options;
  options.mode = 0600;
  options.exclusiveCreate = true;
  error = ReplaceFile(path, InitialPhoneBookText(), options);
  return !error || error == std::errc::file_exists;
}

// The whole file, read through the descriptor that was checked, so a file that grows
// meanwhile is still read only up to the limit.
DWORD ReadPhoneBookText(const std::string& file, std::string& text) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
    return ERROR_CANNOT_OPEN_PHONEBOOK;
  if (ReadUpTo(fd.Get(), kMaxPhoneBookBytes, text) || text.size() > kMaxPhoneBookBytes)
    return ERROR_CANNOT_LOAD_PHONEBOOK;
  return ERROR_SUCCESS;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  return SameTextAscii(a, b);
}

std::optional<std::string> PhoneBookEntry::Find(const std::string& key) const {
  for (const auto& [name, value] : values) {
    if (SameName(name, key))
      return value;
  }
  return std::nullopt;
}

std::string PhoneBookEntry::Value(const std::string& key, const std::string& fallback) const {
  return Find(key).value_or(fallback);
}

const PhoneBookEntry* PhoneBook::Find(const std::string& entryName) const {
  for (const auto& entry : entries) {
    if (SameName(entry.name, entryName))
      return &entry;
  }
  return nullptr;
}

std::string DefaultPhoneBookPath() {
  if (KeepsFilesBesideItself())
    return ExecutableDirectory() + "/rasphone.pbk";
  return ConfigDirectory() + "/nimbrel/rasphone.pbk";
}

void SetPhoneBookPath(const std::string& path, bool createIfMissing) {
  std::lock_guard lock(Override().mutex);
  Override().path = path;
  Override().create = createIfMissing;
}

std::string PhoneBookPath() {
  {
    std::lock_guard lock(Override().mutex);
    if (!Override().path.empty())
      return Override().path;
  }
  return DefaultPhoneBookPath();
}

std::string InitialPhoneBookText() {
  return "; Nimbrel phone book: one section per entry, in the format of the Windows RAS\n"
         "; phone book. \"Driver\" names the line driver; the other keys are the driver's.\n"
         "; See docs/architecture.md for the keys of the simulated modem.\n"
         "\n"
         "[Simulated Line]\n"
         "Driver=simulated-modem\n"
         "PhoneNumber=555-0100\n"
         "Outcome=connect\n"
         "Delay=300\n";
}

namespace {

// A damaged or mistyped phone book still loads (its good entries work), but its user must
// hear which line is wrong; once per file and process, as every RAS call reads the file.
void WarnOfOddLines(const std::string& file, const PhoneBook& book) {
  static std::mutex mutex;
  static std::set<std::string> warned;
  std::lock_guard lock(mutex);
  if (!warned.insert(file).second)
    return;
  std::fprintf(stderr,
               "nimbrel: phone book %s: line %zu is neither a section, a key=value line of "
               "one nor a comment (%zu such lines); they are ignored\n",
               file.c_str(), book.firstOddLine, book.oddLines);
}

}  // namespace

DWORD LoadPhoneBook(const char* path, PhoneBook& book) {
  std::string file;
  bool createIfMissing = false;
  if (path && *path) {
    file = path;
  } else {
    std::lock_guard lock(Override().mutex);
    file = Override().path;
    createIfMissing = Override().create;
  }
  if (file.empty()) {
    file = DefaultPhoneBookPath();
    createIfMissing = true;
  }
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno != ENOENT || !createIfMissing || !CreateInitialPhoneBook(file)) {
      return ERROR_CANNOT_OPEN_PHONEBOOK;
    }
  } else if (!S_ISREG(info.st_mode)) {
    return ERROR_CANNOT_OPEN_PHONEBOOK;
  }
  std::string text;
  if (const DWORD error = ReadPhoneBookText(file, text); error != ERROR_SUCCESS)
    return error;
  book = ParsePhoneBook(text);
  if (book.oddLines > 0)
    WarnOfOddLines(file, book);
  return ERROR_SUCCESS;
}

}  // namespace platform::ras
