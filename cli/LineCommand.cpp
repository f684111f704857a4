#include <condition_variable>
#include <deque>
#include <mutex>

#include "agent/RasError.h"
#include "agent/RasHelpers.h"
#include "cli/Arguments.h"
#include "cli/Nimbrelctl.h"
#include "platform/ras/PhoneBook.h"
#include "platform/ras/RasErrors.h"

namespace cli {

namespace {

namespace ras = platform::ras;

constexpr const char* kLineUsage =
    "usage: nimbrelctl line list [--phonebook FILE]\n"
    "       nimbrelctl line dial ENTRY [USER [PASSWORD]] [--phonebook FILE]\n"
    "       nimbrelctl line hangup ENTRY [--phonebook FILE]\n"
    "\n"
    "  list     every phone-book entry on its own line, with a tab and \"connected\"\n"
    "           after an entry whose line is up\n"
    "  dial     dials ENTRY, printing each state as it is reached; exit 0 once connected\n"
    "  hangup   hangs ENTRY's line up; exit 1 when it has none\n"
    "  --phonebook FILE   use FILE instead of the default phone book\n";
using agent::DialEvent;
using agent::DialEventKind;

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

int List(std::ostream& out, std::ostream& err) {
  std::vector<std::string> names;
  if (const ras::DWORD error = AllEntryNames(names); error != ras::ERROR_SUCCESS) {
    err << agent::RasErrorText(error) << "\n";
    return kExitFailed;
  }
  for (const auto& name : names) {
    out << name;
    if (IsConnected(agent::FindConnection(name)))
      out << "\tconnected";
    out << "\n";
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
  const ras::DWORD error =
      agent::StartDial(agent::BuildDialParams(entry, user, password), handle);
  if (error != ras::ERROR_SUCCESS) {
    err << agent::RasErrorText(error) << "\n";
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
      case DialEventKind::Error:
        err << (event.kind == DialEventKind::Error
                    ? event.text
                    : agent::RasErrorText(ras::ERROR_PORT_DISCONNECTED))
            << "\n";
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
    err << agent::RasErrorText(error) << "\n";
    return kExitFailed;
  }
  return kExitDone;
}

int RunLine(const std::vector<std::string>& args, const std::string& phoneBook, std::ostream& out,
            std::ostream& err) {
  if (args.empty())
    return kExitUsage;
  ras::SetPhoneBookPath(phoneBook);
  const std::string& command = args[0];
  if (command == "list" && args.size() == 1)
    return List(out, err);
  if (command == "dial" && args.size() >= 2 && args.size() <= 4) {
    return Dial(args[1], args.size() > 2 ? args[2] : "", args.size() > 3 ? args[3] : "", out, err);
  }
  if (command == "hangup" && args.size() == 2)
    return HangUp(args[1], err);
  return kExitUsage;
}

}  // namespace

int RunLineCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, {"phonebook"}, {}, err);
  if (parsed && parsed->help) {
    out << kLineUsage;
    return kExitDone;
  }
  const int status =
      parsed ? RunLine(parsed->words, parsed->Option("phonebook"), out, err) : kExitUsage;
  if (status == kExitUsage)
    err << kLineUsage;
  return status;
}

}  // namespace cli
