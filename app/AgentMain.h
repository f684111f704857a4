// Unit AgentMain: the agent's main window. It renders the view of its session
// (agent/AgentSession.h), which runs the protocol between copies, and forwards the user's
// clicks and options to it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/AgentBus.h"
#include "agent/AgentSession.h"
#include "base/DateTime.h"
#include "platform/ras/Ras.h"
#include "ui/Forms.h"

namespace ui {
class TAction;
class TActionList;
class TComboBox;
class TEdit;
class TGradientPanel;
class TImage;
class TImageList;
class TLabel;
class TListView;
class TMenuItem;
class TMultiLanguage;
class TOpenDialog;
class TOrvAppearance;
class TPageControl;
class TPopupMenu;
class TRadioButton;
class TTabSheet;
class TTimer;
class TTransBitBtn;
class TTrayBar;
}  // namespace ui

namespace app {

using agent::TAgentBus;
using agent::TAgentPacket;

// What a window depends on outside itself.
struct TAgentEnvironment {
  TAgentBus* Bus = nullptr;  // not owned; outlives the window
  std::function<base::TDateTime()> Clock = base::Now;
  std::string SettingsFile;  // empty: agent::SettingsFileName()
  std::string LogDir;        // ending with "/"; empty: agent::LogDirectory()
  // How the desktop session starts this copy again: the program's absolute path and the
  // options that locate its files. Empty: this program, with no options.
  std::vector<std::string> StartCommand;
  // The folder the desktop session starts programs from (platform::AutostartFolder()).
  // Empty: the window leaves the desktop session alone, as a test or a tool that builds
  // windows must; its autostart item is then disabled and the setting kept as read.
  std::string AutostartFolder;
};

class TAgentMainform : public ui::TForm {
  Q_OBJECT

 public:
  // Builds the window and runs its start-up (FormCreate).
  explicit TAgentMainform(TAgentEnvironment environment, QWidget* parent = nullptr);
  // Runs the shut-down (FormDestroy) unless closing the window did.
  ~TAgentMainform() override;

  bool IsServer() const;

  agent::TAgentSession& Session() { return session_; }

  // Reads the settings file into the Options page; what the user should hear of the file
  // is told once the window is complete.
  void LoadSettings();
  // Raises base::EIniFileException when the file cannot be written.
  void SaveSettings();

  std::string LogFileName(base::TDateTime date) const;
  void LoadLogFile(const std::string& path);

  // Brings the window forward, as a second start of the program asks.
  void ShowForeground();

  // Whether the window starts with the desktop session: its autostart entry is there.
  bool Autostart() const { return autostart_; }
  // Writes or removes the autostart entry. When that fails the user is told, once, and
  // the setting stays as it was (false is returned).
  bool SetAutostart(bool on);
  // Whether the line's changes are told in a desktop notification while the window is
  // hidden.
  bool Notifications() const { return notifications_; }
  void SetNotifications(bool on);

  // Event handlers.
  void FormCreate();
  void FormDestroy();
  void edtServerClick();
  void StatusTimeTimer();
  void TrayBar1Click();
  void GradientPanel1MouseDown();
  void TransBitBtn3Click();
  void actCloseExecute();
  void ActHideExecute();
  void ActConnectExecute();
  void ActDisConnectExecute();
  void mnuAutostartClick();
  void mnuNotificationsClick();

  platform::ras::HRASCONN Connection() const { return session_.Connection(); }
  bool SessionUp() const { return session_.SessionUp(); }
  base::TDateTime StartTime() const { return session_.StartTime(); }

  // Controls, named as the language files address them.
  ui::TGradientPanel* GradientPanel1 = nullptr;
  ui::TLabel* lblCaption = nullptr;
  ui::TTransBitBtn* TransBitBtn1 = nullptr;
  ui::TTransBitBtn* TransBitBtn2 = nullptr;
  ui::TPageControl* PageControl1 = nullptr;
  ui::TTabSheet* TabSheet1 = nullptr;
  ui::TTabSheet* TabSheet2 = nullptr;
  ui::TTabSheet* TabSheet3 = nullptr;
  ui::TGradientPanel* GradientPanel2 = nullptr;
  ui::TGradientPanel* GradientPanel3 = nullptr;
  ui::TGradientPanel* GradientPanel4 = nullptr;
  ui::TImage* imgConnected = nullptr;
  ui::TImage* imgDisconnect = nullptr;
  ui::TLabel* lblStatus = nullptr;
  ui::TLabel* lblDialer = nullptr;
  ui::TLabel* lblStart = nullptr;
  ui::TLabel* lblRemain = nullptr;
  ui::TLabel* lblError = nullptr;
  ui::TTransBitBtn* btnOn = nullptr;
  ui::TTransBitBtn* btnOff = nullptr;
  ui::TRadioButton* edtServer = nullptr;
  ui::TRadioButton* edtClient = nullptr;
  ui::TComboBox* edtEntries = nullptr;
  ui::TEdit* edtUsername = nullptr;
  ui::TEdit* edtPassword = nullptr;
  ui::TLabel* lblDay = nullptr;
  ui::TComboBox* edtDay = nullptr;
  ui::TListView* ListView1 = nullptr;
  ui::TLabel* lblTotalTimes = nullptr;
  ui::TTransBitBtn* TransBitBtn3 = nullptr;
  ui::TOpenDialog* OpenDialog1 = nullptr;
  ui::TActionList* ActionList1 = nullptr;
  ui::TAction* actClose = nullptr;
  ui::TAction* ActHide = nullptr;
  ui::TAction* ActConnect = nullptr;
  ui::TAction* ActDisConnect = nullptr;
  ui::TPopupMenu* PopupMenu1 = nullptr;
  ui::TMenuItem* mnuAutostart = nullptr;
  ui::TMenuItem* mnuNotifications = nullptr;
  ui::TTimer* StatusTime = nullptr;
  ui::TTimer* CheckTimer = nullptr;
  ui::TTrayBar* TrayBar1 = nullptr;
  ui::TImageList* ImageList1 = nullptr;
  ui::TImageList* imgActs = nullptr;
  ui::TOrvAppearance* OrvAppearance1 = nullptr;
  ui::TMultiLanguage* MultiLanguage1 = nullptr;

 signals:
  // The window was closed: the program ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Creates the controls and components with their design-time properties.
  void CreateComponents();
  // Hands the Options page's choices to the session.
  void PushOptions();
  void Render(const agent::TSessionView& view);
  void RenderRows(const agent::TSessionView& view);
  // The first day of the billing month chosen in edtDay.
  int StartDay() const;
  // Makes the autostart entry follow the setting read at start; what fails is added to
  // the start-up notices.
  void SyncAutostart();
  // Writes or removes the entry; the user's message when that failed, else empty.
  std::string ApplyAutostart(bool on);
  // One desktop notification for a change of the line the user cannot see.
  void NotifyChange(const agent::TSessionView& view);

  TAgentEnvironment env_;
  std::string settingsFile_;
  agent::TAgentSession session_;
  bool destroyed_ = false;
  std::vector<std::string> settingsNotices_;
  // What the controls show, so a render touches only what changed.
  agent::TSessionView shown_;
  bool rendered_ = false;
  bool autostart_ = false;
  bool notifications_ = true;
  // Set once the start-up is over: what the start itself shows is no change to notify.
  bool notifying_ = false;
  // The settings file could not be read: its defaults must not remove the user's entry.
  bool settingsUnread_ = false;
};

}  // namespace app
