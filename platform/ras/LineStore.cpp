#include "platform/ras/LineStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

#include "platform/PosixFile.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

constexpr const char* kMagic = "nimbrel-lines";
constexpr int kVersion = 1;
// Handles stay below this so they survive any signed 32-bit view of them.
constexpr HRASCONN kHandleLimit = 0x7fffffff;
// A reader, or a process that dies, sees the old table or the new one and never a torn
// one. Nothing is synced: the table lives in the runtime folder and is dropped at the next
// boot, so only a process's end, never the machine's, can meet a rewrite half-done.
constexpr ReplaceOptions kLineTableReplace{
    .mode = 0600, .keepMode = false, .fsync = false, .syncDirectory = false};

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in)
    text << in.rdbuf();
  return text.str();
}

std::string BootId() {
  std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return c == '\n' || c == ' '; }),
           id.end());
  return id.empty() ? "unknown" : id;
}

// The start time of a process in clock ticks after boot, 0 when it does not exist.
unsigned long long StartTime(pid_t pid) {
  const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name may hold spaces and parentheses; the fields follow the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 22 of the file is the 20th after the name.
  for (int i = 0; i < 20 && fields >> field; ++i) {
  }
  return std::strtoull(field.c_str(), nullptr, 10);
}

std::string Escape(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c <= ' ' || c == '%' || c == 0x7f) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? "%" : out;
}

bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  if (text == "%")
    return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size())
      return false;
    unsigned value = 0;
    for (std::size_t k = 1; k <= 2; ++k) {
      const char c = text[i + k];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    out += static_cast<char>(value);
    i += 2;
  }
  return true;
}

bool ParseRecord(const std::string& line, LineRecord& record) {
  std::istringstream fields(line);
  unsigned long long handle = 0, phase = 0, state = 0, error = 0, started = 0;
  long long pid = 0;
  std::string driver, deviceType, link, entry;
  if (!(fields >> handle >> phase >> state >> error >> pid >> started >> driver >> deviceType >>
        link >> entry)) {
    return false;
  }
  std::string rest;
  if (fields >> rest)
    return false;
  if (handle == 0 || handle > kHandleLimit || phase > static_cast<int>(LinePhase::HangingUp) ||
      state > 0xffffffffULL || error > 0xffffffffULL || pid < 0 || pid > 0x7fffffff) {
    return false;
  }
  record.handle = static_cast<HRASCONN>(handle);
  record.phase = static_cast<LinePhase>(phase);
  record.state = static_cast<RASCONNSTATE>(state);
  record.error = static_cast<DWORD>(error);
  record.owner = {static_cast<pid_t>(pid), started};
  return Unescape(driver, record.driver) && Unescape(deviceType, record.deviceType) &&
         Unescape(link, record.link) && Unescape(entry, record.entry);
}

HRASCONN RandomFirstHandle() {
  std::random_device seed;
  return std::uniform_int_distribution<HRASCONN>(1, kHandleLimit / 2)(seed);
}

// Names tried in the temporary directory: nimbrel-<uid>, then nimbrel-<uid>-1 and on.
// A few are enough to get past folders someone made to block this user; a bound keeps a
// directory full of them from costing more than a few system calls.
constexpr int kTemporaryCandidates = 10;

enum class FolderState { Missing, Ours, Refused };

// Whether path is a folder of this user that nobody else may enter; reason says why
// not.
FolderState InspectFolder(const std::string& path, std::string& reason) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT)
      return FolderState::Missing;
    reason = std::strerror(errno);
    return FolderState::Refused;
  }
  if (!S_ISDIR(info.st_mode)) {
    reason = S_ISLNK(info.st_mode) ? "it is no folder but a symbolic link" : "it is no folder";
    return FolderState::Refused;
  }
  if (info.st_uid != ::geteuid()) {
    reason = "it belongs to user " + std::to_string(info.st_uid) + ", not to user " +
             std::to_string(::geteuid());
    return FolderState::Refused;
  }
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
    reason = std::string("others may enter it, mode ") + mode;
    return FolderState::Refused;
  }
  return FolderState::Ours;
}

// Makes path private to this user when nothing stands there, and says whether it is a
// folder the lines can live in.
bool MakePrivateFolder(const std::string& path, std::string& reason) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    reason = std::strerror(errno);
    return false;
  }
  // Another process may have made it first: what stands there now decides.
  return InspectFolder(path, reason) == FolderState::Ours;
}

// The explanation goes to standard error once per process and situation: the store is
// looked up on every line operation, and a refused folder stays refused.
void ReportOnce(const std::string& text) {
  static std::mutex mutex;
  static std::string reported;
  std::lock_guard lock(mutex);
  if (text == reported)
    return;
  reported = text;
  std::fprintf(stderr, "nimbrel: %s\n", text.c_str());
}

// The first private folder of this user among the temporary directory's candidates. A
// folder of ours that exists wins over making one, so every process of the user settles
// on the same folder even after the folder that blocked an earlier name is gone.
std::string TemporaryRuntimeFolder(std::vector<std::string>& refusals) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = (tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp")) +
                           "/nimbrel-" + std::to_string(::geteuid());
  std::vector<std::string> candidates;
  for (int i = 0; i < kTemporaryCandidates; ++i)
    candidates.push_back(i == 0 ? base : base + "-" + std::to_string(i));
  std::vector<std::string> missing;
  for (const auto& path : candidates) {
    std::string reason;
    switch (InspectFolder(path, reason)) {
      case FolderState::Ours:
        return path;
      case FolderState::Missing:
        missing.push_back(path);
        break;
      case FolderState::Refused:
        refusals.push_back(path + " (" + reason + ")");
        break;
    }
  }
  for (const auto& path : missing) {
    std::string reason;
    if (MakePrivateFolder(path, reason))
      return path;
    refusals.push_back(path + " (" + reason + ")");
  }
  return "";
}

}  // namespace

ProcessIdentity ProcessIdentity::Current() {
  const pid_t pid = ::getpid();
  return {pid, StartTime(pid)};
}

bool ProcessIdentity::Alive() const {
  return pid > 0 && StartTime(pid) == started && started;
}

LineRecord* LineTable::Find(HRASCONN handle) {
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const LineRecord& r) { return r.handle == handle; });
  return it == lines.end() ? nullptr : &*it;
}

void LineTable::Remove(HRASCONN handle) {
  std::erase_if(lines, [&](const LineRecord& r) { return r.handle == handle; });
}

HRASCONN LineTable::AllocateHandle() {
  if (nextHandle == 0 || nextHandle > kHandleLimit)
    nextHandle = RandomFirstHandle();
  while (Find(nextHandle))
    nextHandle = nextHandle % kHandleLimit + 1;
  const HRASCONN handle = nextHandle;
  nextHandle = handle % kHandleLimit + 1;
  return handle;
}

std::string FormatLineTable(const LineTable& table, const std::string& bootId) {
  std::ostringstream out;
  out << kMagic << ' ' << kVersion << ' ' << Escape(bootId) << ' ' << table.nextHandle << '\n';
  for (const auto& r : table.lines) {
    out << r.handle << ' ' << static_cast<int>(r.phase) << ' ' << static_cast<DWORD>(r.state) << ' '
        << r.error << ' ' << r.owner.pid << ' ' << r.owner.started << ' ' << Escape(r.driver) << ' '
        << Escape(r.deviceType) << ' ' << Escape(r.link) << ' ' << Escape(r.entry) << '\n';
  }
  return out.str();
}

LineTable ParseLineTable(const std::string& text, const std::string& bootId) {
  LineTable table;
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  std::istringstream fields(header);
  std::string magic, boot;
  int version = 0;
  unsigned long long next = 0;
  if (!(fields >> magic >> version >> boot >> next) || magic != kMagic || version != kVersion) {
    return table;
  }
  table.nextHandle = next <= kHandleLimit ? static_cast<HRASCONN>(next) : 0;
  std::string storedBoot;
  // Connections do not survive a restart of the machine.
  if (!Unescape(boot, storedBoot) || storedBoot != bootId)
    return table;
  std::string line;
  while (std::getline(lines, line)) {
    LineRecord record;
    if (ParseRecord(line, record) && !table.Find(record.handle)) {
      table.lines.push_back(std::move(record));
    }
  }
  return table;
}

std::string LineStoreDirectory() {
  std::vector<std::string> refusals;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    const std::string path = std::string(runtime) + "/nimbrel";
    std::string reason;
    if (MakePrivateFolder(path, reason))
      return path;
    refusals.push_back(path + " (" + reason + ")");
  }
  const std::string path = TemporaryRuntimeFolder(refusals);
  if (refusals.empty())
    return path;
  std::string refused;
  for (const auto& refusal : refusals)
    refused += (refused.empty() ? "" : "; ") + refusal;
  if (path.empty()) {
    ReportOnce(
        "no private folder for the lines of this user, so every line operation is "
        "refused (\"Access is denied.\"): " +
        refused);
  } else {
    ReportOnce("not a private folder of this user, not used for the lines: " + refused +
               "; using " + path);
  }
  return path;
}

DWORD UpdateLineTable(const std::function<void(LineTable&)>& change) {
  const std::string directory = LineStoreDirectory();
  if (directory.empty())
    return ERROR_ACCESS_DENIED;
  FileLock lock(directory + "/lines.lock", LockKind::Exclusive);
  if (!lock.Held())
    return ERROR_ACCESS_DENIED;
  const std::string path = directory + "/lines";
  const std::string bootId = BootId();
  const std::string before = ReadSmallFile(path);
  LineTable table = ParseLineTable(before, bootId);
  change(table);
  const std::string after = FormatLineTable(table, bootId);
  if (after != before && ReplaceFile(path, after, kLineTableReplace))
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

}  // namespace platform::ras
