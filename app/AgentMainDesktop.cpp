// What the window does on the user's desktop beyond itself: it starts with the desktop
// session when asked (an autostart entry), and tells the line's changes in a desktop
// notification while it is hidden, since the tray icon's picture alone is easy to miss.

#include "agent/AgentTexts.h"
#include "app/AgentMain.h"
#include "base/Dialogs.h"
#include "base/Format.h"
#include "platform/Module.h"
#include "platform/XdgAutostart.h"
#include "ui/LocalText.h"
#include "ui/Menus.h"
#include "ui/OrvTraybar.h"

namespace app {

namespace {

using agent::AgentText;

// Tells the desktop session to start the copy with its tray icon only: a window popping
// up at every login is what makes people turn autostart off again.
constexpr const char* kHiddenOption = "--hidden";
// The program's name, which a notification is titled by (it is no text to translate).
constexpr const char* kProgramName = "Nimbrel";

}  // namespace

std::string TAgentMainform::ApplyAutostart(bool on) {
  const std::filesystem::path path =
      std::filesystem::path(env_.AutostartFolder) / platform::kDesktopEntryFileName;
  std::error_code error;
  if (on) {
    platform::TAutostartEntry entry;
    if (env_.StartCommand.empty()) {
      entry.Executable = platform::ExecutableFileName();
    } else {
      entry.Executable = env_.StartCommand.front();
      entry.Arguments.assign(env_.StartCommand.begin() + 1, env_.StartCommand.end());
    }
    entry.Arguments.emplace_back(kHiddenOption);
    entry.Name = kProgramName;
    entry.Comment = "Share one dial-up connection among the computers of a LAN";
    entry.Icon = "nimbrel";
    std::string text;
    error = platform::FormatAutostartEntry(entry, text);
    if (!error)
      error = platform::WriteAutostartEntry(path, text);
  } else {
    error = platform::RemoveAutostartEntry(path);
  }
  if (!error)
    return {};
  return base::Format(
      AgentText(on ? agent::kTextAutostartNotWritten : agent::kTextAutostartNotRemoved),
      {path.string(), error.message()});
}

void TAgentMainform::SyncAutostart() {
  mnuAutostart->setEnabled(!env_.AutostartFolder.empty());
  // The defaults of a file that could not be read are not the user's wish.
  if (!env_.AutostartFolder.empty() && !settingsUnread_) {
    if (std::string failure = ApplyAutostart(autostart_); !failure.empty()) {
      // Told now, once: the setting then says what the desktop does, so the next start
      // does not fail the same way again.
      settingsNotices_.push_back(std::move(failure));
      autostart_ = !autostart_;
    }
  }
  mnuAutostart->setChecked(autostart_);
}

bool TAgentMainform::SetAutostart(bool on) {
  if (env_.AutostartFolder.empty()) {
    mnuAutostart->setChecked(autostart_);
    return false;
  }
  const std::string failure = ApplyAutostart(on);
  if (failure.empty())
    autostart_ = on;
  else
    base::MessageBox(failure, AgentText(agent::kTextCaption), base::MB_OK | base::MB_ICONWARNING);
  mnuAutostart->setChecked(autostart_);
  return failure.empty();
}

void TAgentMainform::mnuAutostartClick() {
  // From the setting, not from the item: Qt has turned its check already when the user
  // clicked it, a call from code has not.
  SetAutostart(!autostart_);
}

void TAgentMainform::SetNotifications(bool on) {
  notifications_ = on;
  mnuNotifications->setChecked(on);
}

void TAgentMainform::mnuNotificationsClick() {
  SetNotifications(!notifications_);
}

void TAgentMainform::NotifyChange(const agent::TSessionView& view) {
  // Compared with what was rendered last: a report that repeats the line's state (every
  // 10 s while it is up) or a dial state on its way changes none of these.
  if (!notifying_ || !rendered_ || !notifications_ || isVisible())
    return;
  // A failure says more than the state it leaves the line in; one notification is
  // enough for both.
  if (!view.Error.empty() && view.Error != shown_.Error) {
    TrayBar1->ShowBalloonHint(ui::ToQString(AgentText(agent::kTextNotifyLineError)),
                              ui::ToQString(view.Error), ui::NIIF_ERROR);
    return;
  }
  if (view.SessionUp == shown_.SessionUp)
    return;
  const std::string text =
      view.SessionUp ? base::Format(AgentText(agent::kTextNotifyConnectedBy), {view.Caller})
                     : AgentText(agent::kTextNotifyDisconnected);
  TrayBar1->ShowBalloonHint(QString::fromLatin1(kProgramName), ui::ToQString(text), ui::NIIF_INFO);
}

}  // namespace app
