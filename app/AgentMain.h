// Unit AgentMain: the agent's main window and session controller. Every copy on the LAN
// runs this window as server (dials and hangs up the line) or client (only asks); each
// changes its display only when a notification arrives, so all copies show the line as
// the server announces it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/AgentBus.h"
#include "app/core/UsageLog.h"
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

// What a window depends on outside itself.
struct TAgentEnvironment {
  TAgentBus* Bus = nullptr;  // not owned; outlives the window
  std::function<base::TDateTime()> Clock = base::Now;
  std::string SettingsFile;  // empty: core::SettingsFileName()
  std::string LogDir;        // ending with "/"; empty: core::LogDirectory()
};

class TAgentMainform : public ui::TForm {
  Q_OBJECT

 public:
  // Builds the window and runs its start-up (FormCreate).
  explicit TAgentMainform(TAgentEnvironment environment, QWidget* parent = nullptr);
  // Runs the shut-down (FormDestroy) unless closing the window did.
  ~TAgentMainform() override;

  bool IsServer() const;

  // The bus handler: every notification of this copy. A server takes no line state from
  // the bus: it shows its own line as it announces it (Announce), and only warns once
  // when another computer announces a line.
  void HandleNotify(const TAgentPacket& packet);
  // The server's answers to a connect and a disconnect request.
  void DialEntry(const TAgentPacket& packet);
  void HangUpEntry(const TAgentPacket& packet);
  void ShowConnected(const std::string& caller);
  void ShowDisconnected();

  void LoadSettings();
  // Raises base::EIniFileException when the file cannot be written.
  void SaveSettings();

  std::string LogFileName(base::TDateTime date) const;
  void WriteSessionLog();
  void LoadMonthLog(base::TDateTime date);
  void LoadLogFile(const std::string& path);
  std::int64_t TotalSeconds() const;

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

  platform::ras::HRASCONN Connection() const { return FConnection; }
  bool SessionUp() const { return FSessionUp; }
  base::TDateTime StartTime() const { return FStartTime; }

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
  // Acts on a notification as it reaches this copy: requests on a server, line states
  // on the display.
  void Apply(const TAgentPacket& packet);
  // Sends a line state from the server, and shows it here at once when it is meant for
  // this copy too.
  void Announce(int32_t code, const std::string& receiver, const std::string& text);
  // Tells the user, once, that some other computer announces line states.
  void WarnOfOtherAnnouncer(const std::string& computer);
  // Creates the controls and components with their design-time properties.
  void CreateComponents();
  void SetDialer(const std::string& caller);
  std::string DialerText() const;
  // The first day of the billing month chosen in edtDay.
  int StartDay() const;
  void ShowTotal();
  // Makes this window the receiver of the line service's dial events.
  void TakeDialEvents();

  TAgentEnvironment env_;
  std::string settingsFile_;
  std::string logDir_;

  base::TDateTime FStartTime = 0;
  platform::ras::HRASCONN FConnection = 0;
  bool FSessionUp = false;
  bool destroyed_ = false;
  bool ownsDialEvents_ = false;
  bool warnedOfOtherAnnouncer_ = false;

  // lblDialer's text for the dial notifier, which runs on the line service's thread
  // and must not read the label itself.
  mutable std::mutex dialerMutex_;
  std::string dialerText_;
};

}  // namespace app
