// What tests of the line service and its callers share: a private phone book and
// runtime directory per test, and a notifier that records what it is told.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ras/PhoneBook.h"
#include "platform/ras/Ras.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras::testing {

// Generous: the dials themselves take a few dozen milliseconds, but a loaded machine or a
// sanitizer build may stall a thread for a long time.
inline constexpr std::chrono::seconds kPatience{30};

struct NotifierEvent {
  RASCONNSTATE state;
  DWORD error;
  std::thread::id thread;
};

// One recorder per process: a type-0 notifier carries no context.
class NotifierLog {
 public:
  static NotifierLog& Instance() {
    static NotifierLog log;
    return log;
  }

  static void Notifier(UINT message, RASCONNSTATE state, DWORD error) {
    auto& log = Instance();
    {
      std::lock_guard lock(log.mutex_);
      log.messages_.push_back(message);
      log.events_.push_back({state, error, std::this_thread::get_id()});
    }
    log.changed_.notify_all();
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    messages_.clear();
  }

  // Waits until an event satisfies done; all events so far, or what came before the
  // patience ran out.
  template <typename Done>
  std::vector<NotifierEvent> WaitFor(Done done) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kPatience, [&] {
      for (const auto& e : events_) {
        if (done(e))
          return true;
      }
      return false;
    });
    return events_;
  }

  // Waits for the end of a dial: connected, or an error.
  std::vector<NotifierEvent> WaitForDialEnd() {
    return WaitFor(
        [](const NotifierEvent& e) { return e.error != 0 || e.state == RASCS_Connected; });
  }

  std::vector<UINT> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<NotifierEvent> events_;
  std::vector<UINT> messages_;
};

// A private folder holding the phone book and the runtime directory of the test, so
// tests running side by side never see each other's lines.
class LineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-ras-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::create_directory(dir_ / "run");
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    phoneBook_ = (dir_ / "rasphone.pbk").string();
    SetPhoneBookPath(phoneBook_);
    NotifierLog::Instance().Clear();
  }

  void TearDown() override {
    HangUpEverything();
    SetPhoneBookPath("");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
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

  static void HangUpEverything() {
    for (const auto& c : Connections())
      RasHangUpA(c.hrasconn);
  }

  std::filesystem::path dir_;
  std::string phoneBook_;
};

}  // namespace platform::ras::testing
