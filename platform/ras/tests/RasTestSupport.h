// What tests of the line service and its callers share: a private phone book and
// runtime directory per test, and a notifier that records what it is told.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ras/LineDriver.h"
#include "platform/ras/LineStore.h"
#include "platform/ras/PhoneBook.h"
#include "platform/ras/Ras.h"
#include "platform/ras/RasErrors.h"
#include "platform/tests/FileText.h"
#include "platform/tests/TemporaryDirectory.h"

namespace platform::ras::testing {

// Generous: the dials themselves take a few dozen milliseconds, but a loaded machine or a
// sanitizer build may stall a thread for a long time.
inline constexpr std::chrono::seconds kPatience{30};

// Looks every 20 ms until done() holds (false when the patience ran out), for what another
// thread or process brings about.
inline bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A process found by its command line.
struct RunningProcess {
  pid_t pid;
  std::string commandLine;  // the arguments, each ended by a NUL
};

// The processes, this one aside, whose command line holds text. Processes of other tests
// come and go meanwhile: one that ended between the listing and the reading reads as an
// empty command line (as a zombie's does) and is not taken.
inline std::vector<RunningProcess> ProcessesMentioning(const std::string& text) {
  std::vector<RunningProcess> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const pid_t pid = std::stoi(name);
    if (pid == ::getpid())
      continue;
    std::string commandLine = platform::testing::ReadFileText(entry.path() / "cmdline");
    if (commandLine.find(text) != std::string::npos)
      found.push_back({pid, std::move(commandLine)});
  }
  return found;
}

// Events recorded on the line service's threads, waited for on the test's thread.
template <typename Event>
class EventLog {
 public:
  void Add(Event event) {
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_all();
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

  // The events so far, without waiting.
  std::vector<Event> Events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Waits until an event satisfies done; all events so far, or what came before the
  // patience ran out.
  template <typename Done>
  std::vector<Event> WaitFor(Done done) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kPatience,
                      [&] { return std::any_of(events_.begin(), events_.end(), done); });
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

struct NotifierEvent {
  UINT message;
  RASCONNSTATE state;
  DWORD error;
  std::thread::id thread;
};

// Runs command (the program's path first) to its end in a process of its own; its exit
// status, or -1 when it could not start or a signal ended it.
inline int RunToEnd(std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The states of events, in order.
inline std::vector<RASCONNSTATE> States(const std::vector<NotifierEvent>& events) {
  std::vector<RASCONNSTATE> states;
  for (const auto& e : events)
    states.push_back(e.state);
  return states;
}

// Every state a dial that connects passes, in order.
inline const std::vector<RASCONNSTATE> kFullDial{RASCS_OpenPort,
                                                 RASCS_PortOpened,
                                                 RASCS_ConnectDevice,
                                                 RASCS_DeviceConnected,
                                                 RASCS_AllDevicesConnected,
                                                 RASCS_Authenticate,
                                                 RASCS_Authenticated,
                                                 RASCS_Connected};

// One recorder per process: a type-0 notifier carries no context.
class NotifierLog : public EventLog<NotifierEvent> {
 public:
  static NotifierLog& Instance() {
    static NotifierLog log;
    return log;
  }

  static void Notifier(UINT message, RASCONNSTATE state, DWORD error) {
    Instance().Add({message, state, error, std::this_thread::get_id()});
  }

  // Waits for the end of a dial: connected, or an error.
  std::vector<NotifierEvent> WaitForDialEnd() {
    return WaitFor(
        [](const NotifierEvent& e) { return e.error != 0 || e.state == RASCS_Connected; });
  }
};

using platform::testing::TemporaryDirectory;

// A private folder holding the phone book and the runtime directory of the test, so
// tests running side by side never see each other's lines.
class LineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "run");
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    phoneBook_ = (dir_ / "rasphone.pbk").string();
    SetPhoneBookPath(phoneBook_);
    NotifierLog::Instance().Clear();
  }

  void TearDown() override {
    HangUpEverything();
    SetPhoneBookPath("");
  }

  void WritePhoneBook(const std::string& text) {
    std::ofstream(phoneBook_, std::ios::binary | std::ios::trunc) << text;
  }

  // A section of the simulated modem that dials fast; extra holds further key lines.
  static std::string Entry(const std::string& name, const std::string& extra = "") {
    return "[" + name + "]\nDriver=simulated-modem\nPhoneNumber=555-0100\nDelay=2\n" + extra;
  }

  static RASDIALPARAMSA Params(const std::string& entry, const std::string& user = "",
                               const std::string& password = "") {
    RASDIALPARAMSA params{};
    params.dwSize = sizeof(params);
    entry.copy(params.szEntryName, RAS_MaxEntryName);
    user.copy(params.szUserName, UNLEN);
    password.copy(params.szPassword, PWLEN);
    return params;
  }

  // Starts a dial of entry whose events go to the notifier log; its handle.
  static HRASCONN Dial(const std::string& entry, const std::string& user = "",
                       const std::string& password = "") {
    const RASDIALPARAMSA params = Params(entry, user, password);
    HRASCONN handle = 0;
    EXPECT_EQ(RasDialA(nullptr, nullptr, &params, 0, &NotifierLog::Notifier, &handle),
              ERROR_SUCCESS);
    return handle;
  }

  static std::vector<RASCONNA> Connections() {
    std::vector<RASCONNA> buffer(16);
    buffer[0].dwSize = sizeof(RASCONNA);
    DWORD cb = static_cast<DWORD>(buffer.size() * sizeof(RASCONNA));
    DWORD count = 0;
    EXPECT_EQ(RasEnumConnectionsA(buffer.data(), &cb, &count), ERROR_SUCCESS);
    buffer.resize(count);
    return buffer;
  }

  static DWORD Status(HRASCONN handle, RASCONNSTATUSA& status) {
    status = {};
    status.dwSize = sizeof(status);
    return RasGetConnectStatusA(handle, &status);
  }

  // What RasHangUpA does when another process calls it: the link ends and the line is
  // forgotten, and this process's dialer hears nothing of it.
  static void HangUpAsAnotherProcess(HRASCONN handle) {
    UpdateLineTable([&](LineTable& table) {
      if (LineRecord* record = table.Find(handle)) {
        if (const auto driver = FindLineDriver(record->driver))
          driver->HangUp(record->link);
        table.Remove(handle);
      }
    });
  }

  static void HangUpEverything() {
    for (const auto& c : Connections())
      RasHangUpA(c.hrasconn);
  }

  // The processes of this test's dials: pppd and the shell and chat of its connect
  // script all name the runtime directory (the chat script is there).
  std::vector<RunningProcess> DialProcesses() const {
    return ProcessesMentioning((dir_ / "run").string());
  }

  // Waits for the processes of this test's dials to end.
  bool WaitUntilDialProcessesGone() const {
    for (int i = 0; i < 300; ++i) {
      if (DialProcesses().empty())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << DialProcesses().front().commandLine;
    return false;
  }

  TemporaryDirectory temporary_;
  const std::filesystem::path& dir_ = temporary_.path();
  std::string phoneBook_;
};

}  // namespace platform::ras::testing
