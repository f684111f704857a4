// A LAN of agent windows inside the test process: each copy with its own computer name,
// settings file and log folder, a shared simulated phone book, a clock the test moves,
// and a record of every packet and every message box.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent/tests/RecordedLan.h"
#include "app/AgentMain.h"
#include "base/DateTime.h"
#include "base/Dialogs.h"
#include "cipher/PasswordCipher.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "ui/LocalText.h"

namespace app::testing {

using platform::ras::testing::kPatience;

// Message boxes as the user would have seen them; each answers with its default button.
class RecordedDialogs : public base::DialogProvider {
 public:
  explicit RecordedDialogs(std::vector<std::string>& messages) : messages_(messages) {}
  int MessageBox(const std::string& text, const std::string&, unsigned flags) override {
    messages_.push_back(text);
    return base::DefaultButton(flags);
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  void MessageBeep(unsigned) override {}

 private:
  std::vector<std::string>& messages_;
};

inline std::string Text(const QLabel* label) {
  return ui::FromQString(label->text());
}

// The settings file of a server using entry `entry` with no credentials.
inline std::string ServerSettings(int entry = 0, int startDay = 21) {
  return "[Configuration]\nAsServer=1\nEntry=" + std::to_string(entry) +
         "\nUserName=\nPassword=" + cipher::CipherPassword("", false) +
         "\nStartDay=" + std::to_string(startDay) + "\n";
}

inline std::string ClientSettings() {
  return "[Configuration]\nAsServer=0\nEntry=-1\nStartDay=21\n";
}

class AgentLanTest : public platform::ras::testing::LineFixture,
                     protected agent::testing::RecordedLan {
 protected:
  struct Copy {
    std::unique_ptr<TAgentBus> bus;
    std::unique_ptr<TAgentMainform> form;
    std::filesystem::path folder;
  };

  void SetUp() override {
    LineFixture::SetUp();
    WritePhoneBook(Entry("Office") + Entry("Backup"));
    previousDialogs_ = base::SetDialogProvider(std::make_unique<RecordedDialogs>(messages_));
  }

  void TearDown() override {
    copies_.clear();
    base::SetDialogProvider(std::move(previousDialogs_));
    LineFixture::TearDown();
  }

  std::filesystem::path Folder(const std::string& name) const { return dir_ / "copies" / name; }

  // Starts a copy on computer `name` with the given settings file ("" for none).
  TAgentMainform& Start(const std::string& name, const std::string& settings) {
    Copy& copy = copies_[name];
    copy.form.reset();
    copy.folder = Folder(name);
    std::filesystem::create_directories(copy.folder);
    if (!settings.empty()) {
      std::ofstream(copy.folder / "nimbrel.ini", std::ios::binary) << settings;
      // As the program makes it: the password in it is for its owner only.
      std::filesystem::permissions(copy.folder / "nimbrel.ini",
                                   std::filesystem::perms::owner_read |
                                       std::filesystem::perms::owner_write);
    }
    copy.bus = lan_->Join(name);
    TAgentEnvironment environment;
    environment.Bus = copy.bus.get();
    environment.Clock = [this] { return now_; };
    environment.SettingsFile = (copy.folder / "nimbrel.ini").string();
    environment.LogDir = copy.folder.string() + "/";
    copy.form = std::make_unique<TAgentMainform>(std::move(environment));
    return *copy.form;
  }

  TAgentMainform& Form(const std::string& name) { return *copies_.at(name).form; }

  // Closes a copy as its user would.
  void Close(const std::string& name) {
    copies_.at(name).form->close();
    copies_.at(name).form.reset();
  }

  // Runs the event loop until done holds (false when the patience ran out).
  template <typename Done>
  bool WaitUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Delivers everything on the way, including what handlers send in answer.
  void Settle() {
    for (int round = 0; round < 3; ++round) {
      QCoreApplication::processEvents();
      lan_->Deliver();
    }
  }

  base::TDateTime now_ = base::EncodeDateTime(2003, 12, 5, 10, 0, 0, 0);
  std::map<std::string, Copy> copies_;
  std::vector<std::string> messages_;

 private:
  std::unique_ptr<base::DialogProvider> previousDialogs_;
};

}  // namespace app::testing
