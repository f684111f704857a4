// A LAN of agent sessions inside the test process, without windows: each copy with its
// own computer name and log folder, a shared simulated phone book, a clock the test moves,
// and a record of every packet delivered and every warning given.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent/AgentSession.h"
#include "agent/tests/RecordedLan.h"
#include "base/DateTime.h"
#include "base/Synchronize.h"
#include "base/Units.h"
#include "platform/ras/tests/RasTestSupport.h"

namespace agent::testing {

using platform::ras::testing::kPatience;

inline TSessionOptions ServerOptions(const std::string& entry = "Office", int startDay = 21) {
  return {true, entry, "", "", startDay};
}

inline TSessionOptions ClientOptions() {
  return {false, "", "", "", 21};
}

class SessionLanTest : public platform::ras::testing::LineFixture, protected RecordedLan {
 protected:
  struct Copy {
    std::unique_ptr<TAgentBus> bus;
    std::unique_ptr<TAgentSession> session;
    std::filesystem::path folder;
  };

  static void SetUpTestSuite() { base::StartUnits(); }

  void SetUp() override {
    LineFixture::SetUp();
    WritePhoneBook(Entry("Office") + Entry("Backup"));
  }

  void TearDown() override {
    copies_.clear();
    LineFixture::TearDown();
  }

  std::filesystem::path Folder(const std::string& name) const { return dir_ / "copies" / name; }

  // Starts a copy on computer `name`; a copy of that name that runs is closed first.
  TAgentSession& Start(const std::string& name, const TSessionOptions& options) {
    Copy& copy = copies_[name];
    copy.session.reset();
    copy.folder = Folder(name);
    std::filesystem::create_directories(copy.folder);
    copy.bus = lan_->Join(name);
    TSessionEnvironment environment;
    environment.Bus = copy.bus.get();
    environment.Clock = [this] { return now_; };
    environment.LogDir = copy.folder.string() + "/";
    environment.Warn = [this](const std::string& message) { warnings_.push_back(message); };
    copy.session = std::make_unique<TAgentSession>(std::move(environment));
    copy.session->SetOptions(options);
    copy.session->Start();
    return *copy.session;
  }

  TAgentSession& Session(const std::string& name) { return *copies_.at(name).session; }
  const TSessionView& View(const std::string& name) { return Session(name).View(); }

  void Close(const std::string& name) { copies_.at(name).session.reset(); }

  // Serves hand-overs and delivers packets until done holds (false when the patience
  // ran out).
  template <typename Done>
  bool WaitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      base::CheckSynchronize(std::chrono::milliseconds(5));
      lan_->Deliver();
    }
    return true;
  }

  // Delivers everything on the way, including what handlers send in answer.
  void Settle() {
    for (int round = 0; round < 3; ++round) {
      base::CheckSynchronize();
      lan_->Deliver();
    }
  }

  base::TDateTime now_ = base::EncodeDateTime(2003, 12, 5, 10, 0, 0, 0);
  std::map<std::string, Copy> copies_;
  std::vector<std::string> warnings_;
};

}  // namespace agent::testing
