#include <condition_variable>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>

#include "agent/RasError.h"
#include "agent/RasHelpers.h"
#include "cli/Arguments.h"
#include "cli/Nimbrelctl.h"
#include "platform/ras/DialFailureText.h"
#include "platform/ras/LineDriver.h"
#include "platform/ras/PhoneBook.h"
#include "platform/ras/RasErrors.h"

namespace cli {

namespace {

namespace ras = platform::ras;

constexpr const char* kLineUsage =
    "usage: nimbrelctl line list [--phonebook FILE]\n"
    "       nimbrelctl line dial ENTRY [USER] [--password-stdin | --password-file FILE]\n"
    "                            [--phonebook FILE]\n"
    "       nimbrelctl line hangup ENTRY [--phonebook FILE]\n"
    "\n"
    "  list     every phone-book entry on its own line: NAME, a tab, \"connected\" when\n"
    "           its line is up (else nothing), a tab and the entry's driver\n"
    "  dial     dials ENTRY, printing each state as it is reached; exit 0 once connected,\n"
    "           else \"error CODE: TEXT\" on standard error and exit 1; hung up (line\n"
    "           hangup) before it connected: exit 3 with no error\n"
    "  hangup   hangs ENTRY's line up; exit 1 when it has none\n"
    "  --password-stdin   read the password from the first line of standard input\n"
    "  --password-file FILE  read the password from the first line of FILE\n"
    "  --phonebook FILE   use FILE instead of the default phone book\n"
    "\n"
    "  \"dial ENTRY USER PASSWORD\" still works, but every user of this machine can read\n"
    "  a password given as an argument (ps, /proc); nimbrelctl warns about it.\n";
using agent::DialEvent;
using agent::DialEventKind;

// The password field holds this many bytes; a longer one would be cut without a word.
constexpr std::size_t kPasswordLimit = ras::PWLEN;

// The first line of in without its line break (and a carriage return before it). It
// reads no further than a byte or two past the field, so an endless source costs
// nothing. Nothing when the source is empty or the line does not fit the field.
std::optional<std::string> ReadPasswordLine(std::istream& in, const std::string& source,
                                            std::ostream& err) {
  std::string line;
  char c = 0;
  bool any = false;
  // One byte more than the field may be the carriage return of a CRLF line.
  while (line.size() <= kPasswordLimit + 1 && in.get(c) && c != '\n') {
    any = true;
    line += c;
  }
  any = any || c == '\n';
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (!any) {
    err << "nimbrelctl: no password in " << source << "\n";
    return std::nullopt;
  }
  if (line.size() > kPasswordLimit) {
    err << "nimbrelctl: the password in " << source << " is longer than " << kPasswordLimit
        << " bytes\n";
    return std::nullopt;
  }
  return line;
}

// Where dial finds its password: an argument (left for old scripts), standard input or
// a file. Nothing after an error has been reported on err.
std::optional<std::string> DialPassword(const std::vector<std::string>& args,
                                        const Arguments& parsed, std::ostream& err) {
  if (parsed.flags.count("password-stdin") != 0)
    return ReadPasswordLine(std::cin, "standard input", err);
  if (parsed.Has("password-file")) {
    const std::string file = parsed.Option("password-file");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      err << "nimbrelctl: cannot read the password file " << file << "\n";
      return std::nullopt;
    }
    return ReadPasswordLine(in, file, err);
  }
  if (args.size() > 3) {
    err << "nimbrelctl: warning: a password given on the command line is visible to every "
           "user of this machine (ps); use --password-stdin or --password-file FILE\n";
    return args[3];
  }
  return std::string();
}

bool IsConnected(ras::HRASCONN handle) {
  ras::RASCONNSTATUSA status{};
  status.dwSize = sizeof(status);
  return handle != 0 && ras::RasGetConnectStatusA(handle, &status) == ras::ERROR_SUCCESS &&
         status.rasconnstate == ras::RASCS_Connected;
}

// Every entry, however many: the agent's list stops at ten, an administrator's does not.
ras::DWORD AllEntryNames(std::vector<std::string>& names) {
  std::vector<ras::RASENTRYNAMEA> buffer(1);
  for (;;) {
    buffer[0].dwSize = sizeof(ras::RASENTRYNAMEA);
    ras::DWORD cb = static_cast<ras::DWORD>(buffer.size() * sizeof(ras::RASENTRYNAMEA));
    ras::DWORD count = 0;
    const ras::DWORD error = ras::RasEnumEntriesA(nullptr, nullptr, buffer.data(), &cb, &count);
    if (error == ras::ERROR_BUFFER_TOO_SMALL && count > buffer.size()) {
      buffer.resize(count);
      continue;
    }
    if (error != ras::ERROR_SUCCESS)
      return error;
    for (ras::DWORD i = 0; i < count; ++i)
      names.emplace_back(buffer[i].szEntryName);
    return ras::ERROR_SUCCESS;
  }
}

// One line a script can tell failures apart by: the code, then the driver's own words
// for it (a dial command's last line of output) or else the code's text.
std::string ErrorLine(ras::DWORD code, const std::string& entryName = "") {
  std::string text;
  if (!entryName.empty()) {
    ras::PhoneBook book;
    if (ras::LoadPhoneBook(nullptr, book) == ras::ERROR_SUCCESS) {
      if (const ras::PhoneBookEntry* entry = book.Find(entryName))
        text = ras::DialFailureText(*entry);
    }
  }
  if (text.empty())
    text = agent::RasErrorText(code);
  return "error " + std::to_string(code) + ": " + text;
}

// The entry's driver as the phone book names it, made safe for a tab-separated line.
std::string DriverName(const ras::PhoneBook& book, const std::string& entryName) {
  const ras::PhoneBookEntry* entry = book.Find(entryName);
  std::string name = entry ? entry->Value("Driver", ras::kSimulatedModemDriver) : "";
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  }
  return name;
}

// NAME, a tab, "connected" or nothing, a tab, the driver: the second field keeps the
// meaning it had before the driver was shown, so scripts that read it still work.
int List(std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  if (const ras::DWORD error = AllEntryNames(names); error != ras::ERROR_SUCCESS) {
    err << ErrorLine(error) << "\n";
    return kExitFailed;
  }
  ras::PhoneBook book;
  ras::LoadPhoneBook(nullptr, book);
  for (const auto& name : names) {
    out << name << '\t';
    if (IsConnected(agent::FindConnection(name)))
      out << "connected";
    out << '\t' << DriverName(book, name) << "\n";
  }
  return kExitDone;
}

// Hands the notifier's events from the line service's thread to the main thread, which
// prints them in order.
class DialEvents {
 public:
  DialEvents() {
    agent::SetDialEventSink([this](const DialEvent& event) {
      {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
      }
      arrived_.notify_one();
    });
  }
  ~DialEvents() { agent::SetDialEventSink(nullptr); }
  DialEvents(const DialEvents&) = delete;
  DialEvents& operator=(const DialEvents&) = delete;

  DialEvent Next() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return !events_.empty(); });
    DialEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<DialEvent> events_;
};

int Dial(const std::string& entry, const std::string& user, const std::string& password,
         std::ostream& out, std::ostream& err) {
  // The agent's rule too: a line already up is not dialed again.
  if (IsConnected(agent::FindConnection(entry))) {
    out << agent::RasStateText(ras::RASCS_Connected, 0) << std::endl;
    return kExitDone;
  }
  DialEvents events;
  ras::HRASCONN handle = 0;
  const ras::DWORD error = agent::StartDial(agent::BuildDialParams(entry, user, password), handle);
  if (error != ras::ERROR_SUCCESS) {
    err << ErrorLine(error, entry) << "\n";
    return kExitFailed;
  }
  for (;;) {
    const DialEvent event = events.Next();
    switch (event.kind) {
      case DialEventKind::Status:
        out << event.text << std::endl;
        break;
      case DialEventKind::Connected:
        out << event.text << std::endl;
        return kExitDone;
      case DialEventKind::Disconnected:
        // Only a hang-up from elsewhere (line hangup) ends a dial this way: asked for, so
        // no error, and the line is gone already.
        out << event.text << std::endl;
        return kExitLineNotUp;
      case DialEventKind::Error:
        err << ErrorLine(event.error, entry) << "\n";
        // A failed dial still holds the line; this process is the one to free it.
        agent::HangUpConnection(handle);
        return kExitFailed;
    }
  }
}

int HangUp(const std::string& entry, std::ostream& err) {
  const ras::HRASCONN handle = agent::FindConnection(entry);
  if (handle == 0) {
    err << "nimbrelctl: " << entry << " has no active connection\n";
    return kExitFailed;
  }
  if (const ras::DWORD error = agent::HangUpConnection(handle); error != ras::ERROR_SUCCESS) {
    err << ErrorLine(error) << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

int RunLine(const Arguments& parsed, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = parsed.words;
  if (args.empty())
    return kExitUsage;
  ras::SetPhoneBookPath(parsed.Option("phonebook"));
  const std::string& command = args[0];
  const bool stdinPassword = parsed.flags.count("password-stdin") != 0;
  const bool filePassword = parsed.Has("password-file");
  const bool passwordOption = stdinPassword || filePassword;
  if (command == "dial" && args.size() >= 2 && args.size() <= (passwordOption ? 3 : 4) &&
      !(stdinPassword && filePassword)) {
    const auto password = DialPassword(args, parsed, err);
    if (!password)
      return kExitFailed;
    return Dial(args[1], args.size() > 2 ? args[2] : "", *password, out, err);
  }
  if (passwordOption)
    return kExitUsage;
  if (command == "list" && args.size() == 1)
    return List(out, err);
  if (command == "hangup" && args.size() == 2)
    return HangUp(args[1], err);
  return kExitUsage;
}

}  // namespace

int RunLineCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, {"phonebook", "password-file"}, {"password-stdin"}, err);
  if (parsed && parsed->help) {
    out << kLineUsage;
    return kExitDone;
  }
  const int status = parsed ? RunLine(*parsed, out, err) : kExitUsage;
  if (status == kExitUsage)
    err << kLineUsage;
  return status;
}

}  // namespace cli
