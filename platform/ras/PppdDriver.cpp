#include "platform/ras/PppdDriver.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <sstream>
#include <utility>

#include "platform/PosixFile.h"
#include "platform/ras/ChatScript.h"
#include "platform/ras/LineStore.h"
#include "platform/ras/PppdCommand.h"
#include "platform/ras/PppdOutput.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

using std::chrono::milliseconds;

// Longer than the line service's look for a hang-up by another process (100 ms): a
// shorter wait ends before it looks, and such a hang-up would go unnoticed.
constexpr milliseconds kDialPoll{150};
constexpr milliseconds kWatchPoll{250};
// pppd's and chat's lines are short; a longer one is cut, not held.
constexpr std::size_t kMaxLineLength = 1024;

// The order a dial walks; a message that skips states (a PPPoE peer has no chat
// script) enters the ones between.
constexpr std::array<RASCONNSTATE, 7> kDialStates{
    RASCS_OpenPort,        RASCS_PortOpened,          RASCS_ConnectDevice,
    RASCS_DeviceConnected, RASCS_AllDevicesConnected, RASCS_Authenticate,
    RASCS_Authenticated};

// A file of the runtime directory, removed when this goes.
class PrivateFile {
 public:
  PrivateFile() = default;
  ~PrivateFile() { Remove(); }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  // Creates directory/prefixXXXXXX readable by the user alone.
  bool Create(const std::string& directory, const std::string& prefix) {
    std::string pattern = directory + "/" + prefix + "XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
      return false;
    fd_ = UniqueFd(fd);
    path_ = pattern;
    return true;
  }
  void Remove() {
    if (!path_.empty())
      unlink(path_.c_str());
    path_.clear();
  }
  int fd() const { return fd_.Get(); }
  const std::string& path() const { return path_; }

 private:
  UniqueFd fd_;
  std::string path_;
};

// Reads the lines pppd appends to its log, as they come.
class LogReader {
 public:
  explicit LogReader(int fd) : fd_(fd) {}

  template <typename OnLine>
  void ReadNew(OnLine onLine) {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd_.Get(), buffer, sizeof(buffer));
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0)
        return;
      for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') {
          onLine(line_);
          line_.clear();
        } else if (line_.size() < kMaxLineLength) {
          line_ += buffer[i];
        }
      }
    }
  }

 private:
  UniqueFd fd_;
  std::string line_;
};

// What an entry's keys lack, in the words the driver keeps for it.
std::string PppdNeeds(const std::string& problem) {
  return "the pppd driver needs " + problem;
}

// Control characters of a line pppd passed on (a peer's message) shown as '?'.
std::string Printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  }
  return text;
}

}  // namespace

std::string PppdLink::Format() const {
  return "pppd " + std::to_string(process.pid) + " " + std::to_string(process.started) + " " +
         (interfaceName.empty() ? "-" : interfaceName);
}

bool PppdLink::Parse(const std::string& text, PppdLink& link) {
  std::istringstream fields(text);
  std::string kind;
  long long pid = 0;
  if (!(fields >> kind >> pid >> link.process.started >> link.interfaceName) || kind != "pppd" ||
      pid <= 1 || pid > 0x3fffffff) {
    return false;
  }
  link.process.pid = static_cast<pid_t>(pid);
  if (link.interfaceName == "-")
    link.interfaceName.clear();
  return true;
}

DWORD PppdDriver::Validate(const PhoneBookEntry& entry) const {
  PppdSettings settings;
  std::string problem;
  const bool valid = PppdSettings::Parse(entry, settings, problem);
  return CheckedEntry(entry.name, valid, PppdNeeds(problem));
}

DialResult PppdDriver::Dial(const DialRequest& request, DialControl& control) {
  const std::string& entry = request.entry.name;
  PppdSettings settings;
  std::string problem;
  failures_.Forget(entry);
  if (!PppdSettings::Parse(request.entry, settings, problem)) {
    return FailOnPhoneBook(entry, PppdNeeds(problem));
  }
  PppdInvocation call{entry,
                      request.phoneNumber.empty() ? settings.phoneNumber : request.phoneNumber,
                      request.userName, !request.password.empty(), ""};
  if (!settings.UsesPeerFile() && !IsDialString(call.phoneNumber)) {
    const std::string text = "no phone number to dial, or one with characters a modem cannot dial";
    return Fail(entry, ERROR_INVALID_PARAMETER, text);
  }
  if (!control.Enter(RASCS_OpenPort))
    return {ERROR_SUCCESS, ""};

  const std::string directory = LineStoreDirectory();
  PrivateFile log;
  PrivateFile chatScript;
  if (directory.empty() || !log.Create(directory, "pppd-") ||
      (!settings.UsesPeerFile() && !chatScript.Create(directory, "chat-"))) {
    const std::string text = "no private runtime directory for pppd's messages";
    return Fail(entry, ERROR_ACCESS_DENIED, text);
  }
  if (!settings.UsesPeerFile()) {
    ChatScriptSettings script;
    script.initString = settings.initString;
    script.dialTimeout = settings.dialTimeout;
    if (WriteAll(chatScript.fd(), BuildChatScript(script)))
      return {ERROR_ACCESS_DENIED, ""};
    call.chatScriptPath = chatScript.path();
  }
  // pppd and chat both write to the log; appending keeps their lines whole.
  fcntl(log.fd(), F_SETFL, fcntl(log.fd(), F_GETFL) | O_APPEND);
  LogReader reader(open(log.path().c_str(), O_RDONLY | O_CLOEXEC));
  // Nothing needs the name once both ends are open; a crash leaves no file behind.
  log.Remove();

  // The secret waits in the pipe until pppd's plugin asks for it: a pipe is no file
  // another user can read, and its contents appear in no command line.
  UniqueFd passwordRead;
  if (call.hasPassword) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
      return {ERROR_UNKNOWN, ""};
    passwordRead = UniqueFd(ends[0]);
    UniqueFd passwordWrite(ends[1]);
    if (WriteAll(passwordWrite.Get(), request.password))
      return {ERROR_UNKNOWN, ""};
  }

  const SpawnResult spawned = SpawnDetached(PppdArguments(settings, call),
                                            {log.fd(), passwordRead.Get(), kPasswordDescriptor});
  passwordRead.Reset();
  if (spawned.error != 0) {
    DWORD error = ERROR_UNKNOWN;
    std::string text = "cannot start " + settings.pppd;
    if (spawned.error == ENOENT) {
      error = ERROR_DEVICETYPE_DOES_NOT_EXIST;
      text = settings.pppd + " is not installed: install the package ppp";
    } else if (spawned.error == EACCES || spawned.error == EPERM) {
      error = ERROR_ACCESS_DENIED;
      text = "not permitted to run " + settings.pppd +
             ": dial as root or as a member of the group dip";
    }
    return Fail(entry, error, text);
  }
  const PppdProcessId& pppd = spawned.process;

  PppdProgress progress;
  std::size_t entered = 1;  // RASCS_OpenPort
  bool stopped = false;
  auto enterUpTo = [&](RASCONNSTATE reached) {
    if (reached == RASCS_DeviceConnected)
      reached = RASCS_AllDevicesConnected;
    if (reached == RASCS_Connected)
      reached = RASCS_Authenticated;
    while (!stopped && entered < kDialStates.size() && kDialStates[entered - 1] != reached) {
      if (!control.Enter(kDialStates[entered]))
        stopped = true;
      ++entered;
    }
  };
  for (;;) {
    reader.ReadNew([&](const std::string& line) {
      if (const auto reached = progress.Read(line))
        enterUpTo(*reached);
    });
    if (stopped)
      break;
    if (progress.Connected()) {
      return {ERROR_SUCCESS, PppdLink{pppd, progress.InterfaceName()}.Format()};
    }
    int status = 0;
    if (!pppd.Running(&status)) {
      reader.ReadNew([&](const std::string& line) { progress.Read(line); });
      const int code = PppdExitCode(status);
      const DWORD error = progress.DialError(code);
      if (const std::string setup = progress.SetupProblem(code); !setup.empty())
        return Fail(entry, error, setup);
      if (!RasErrorMessage(error) && !progress.TellingLine().empty())
        return Fail(entry, error, Printable(progress.TellingLine()));
      return {error, ""};
    }
    if (!control.Wait(kDialPoll)) {
      stopped = true;
      break;
    }
  }
  // Hung up while dialing: pppd's own status (8, a connect script ended by the signal)
  // is no error of the line.
  EndProcess(pppd, kHangUpGrace);
  return {ERROR_SUCCESS, ""};
}

bool PppdDriver::WaitWhileUp(const std::string& link, DialControl& control) {
  PppdLink parsed;
  if (!PppdLink::Parse(link, parsed))
    return true;
  while (parsed.process.Running()) {
    if (!control.Wait(kWatchPoll))
      return false;
  }
  return true;
}

bool PppdDriver::IsUp(const std::string& link) const {
  PppdLink parsed;
  return PppdLink::Parse(link, parsed) && parsed.process.Running();
}

bool PppdDriver::HangUp(const std::string& link) {
  PppdLink parsed;
  if (!PppdLink::Parse(link, parsed))
    return true;
  return EndProcess(parsed.process, kHangUpGrace);
}

}  // namespace platform::ras
