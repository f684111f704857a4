#include "app/AgentMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "app/Application.h"
#include "app/core/AgentPaths.h"
#include "app/core/AgentSettings.h"
#include "app/core/AgentTexts.h"
#include "app/core/RasError.h"
#include "app/core/RasHelpers.h"
#include "base/Dialogs.h"
#include "base/Format.h"
#include "base/FormatDateTime.h"
#include "ipc/ReceivedText.h"
#include "platform/MailSlotEnvelope.h"
#include "ui/ActnList.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/GradientPanel.h"
#include "ui/LocalText.h"
#include "ui/OrvMLang.h"
#include "ui/OrvTraybar.h"
#include "ui/StdCtrls.h"
#include "ui/TransBitBtn.h"
#include "ui/langfile/LocaleId.h"

namespace app {

using ui::FromQString;
using ui::ToQString;

namespace {

using core::AgentText;

QString Text(core::AgentTextId id) {
  return ToQString(AgentText(id));
}

// Every notification a copy handles, for following a LAN of copies; off unless Qt's
// logging rules switch it on (QT_LOGGING_RULES="nimbrel.notify.info=true").
Q_LOGGING_CATEGORY(lcNotify, "nimbrel.notify", QtWarningMsg)

// The notifications that tell what the line does; only the server sends them.
bool IsLineState(int32_t code) {
  switch (code) {
    case NM_CONNECTING:
    case NM_CONNECTED:
    case NM_DISCONNECTING:
    case NM_DISCONNECTED:
    case NM_STATUS:
    case NM_ERROR:
      return true;
    default:
      return false;
  }
}

// The window whose dial the line service reports to; main thread only.
TAgentMainform* dialEventOwner = nullptr;

}  // namespace

TAgentMainform::TAgentMainform(TAgentEnvironment environment, QWidget* parent)
    : ui::TForm(parent),
      env_(std::move(environment)),
      settingsFile_(env_.SettingsFile.empty() ? core::SettingsFileName() : env_.SettingsFile),
      logDir_(env_.LogDir.empty() ? core::LogDirectory() : env_.LogDir) {
  CreateComponents();
  actClose->OnExecute = [this](QObject*) { actCloseExecute(); };
  ActHide->OnExecute = [this](QObject*) { ActHideExecute(); };
  ActConnect->OnExecute = [this](QObject*) { ActConnectExecute(); };
  ActDisConnect->OnExecute = [this](QObject*) { ActDisConnectExecute(); };
  edtServer->OnClick = [this](QObject*) { edtServerClick(); };
  edtClient->OnClick = [this](QObject*) { edtServerClick(); };
  StatusTime->OnTimer = [this](QObject*) { StatusTimeTimer(); };
  TrayBar1->OnClick = [this](QObject*) { TrayBar1Click(); };
  TransBitBtn3->OnClick = [this](QObject*) { TransBitBtn3Click(); };
  // The page panels cover the window as much as the background does: free points on
  // them drag the window too.
  for (ui::TGradientPanel* panel : {GradientPanel1, GradientPanel2, GradientPanel3, GradientPanel4})
    panel->OnMouseDown = [this](QObject*, ui::TMouseButton, ui::TShiftState, int, int) {
      GradientPanel1MouseDown();
    };
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  Loaded();
  FormCreate();
}

TAgentMainform::~TAgentMainform() {
  if (!destroyed_) {
    try {
      FormDestroy();
    } catch (const std::exception& error) {
      ShowException(error);
    }
  }
  if (dialEventOwner == this) {
    // Waits for a dial event in progress, which may still post through the bus.
    core::SetDialEventSink(nullptr);
    dialEventOwner = nullptr;
  }
}

void TAgentMainform::FormCreate() {
  // Errors that do not stop the window from working are reported once it is complete.
  std::exception_ptr languageError;
  try {
    ui::SetLanguage(ui::SystemDefaultLangId(), QString());
  } catch (...) {
    languageError = std::current_exception();
  }
  lblCaption->setText(Text(core::kTextCaption));
  setWindowTitle(lblCaption->text());

  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(0, 0, width(), height()), 15, 10);
  setMask(QRegion(rounded.toFillPolygon().toPolygon()));

  env_.Bus->SetHandler([this](const TAgentPacket& packet) { HandleNotify(packet); });
  edtServerClick();
  // The start day, the display and the month's log do not depend on the stored password.
  std::exception_ptr settingsError;
  try {
    LoadSettings();
  } catch (...) {
    settingsError = std::current_exception();
  }
  ShowDisconnected();
  LoadMonthLog(env_.Clock());
  qCInfo(lcNotify, "ready\t%s\t%s", env_.Bus->ComputerName().c_str(),
         IsServer() ? "server" : "client");
  for (const std::exception_ptr& error : {languageError, settingsError}) {
    if (error)
      ShowException(error);
  }
}

void TAgentMainform::FormDestroy() {
  destroyed_ = true;
  env_.Bus->SetHandler(nullptr);
  SaveSettings();
}

bool TAgentMainform::IsServer() const {
  return edtServer->isChecked();
}

void TAgentMainform::edtServerClick() {
  const bool server = IsServer();
  if (server) {
    const QString remembered =
        edtEntries->currentIndex() >= 0 ? edtEntries->currentText() : QString();
    std::vector<std::string> names;
    core::GetEntryNames(names);
    QStringList items;
    for (const std::string& name : names)
      items.append(ToQString(name));
    edtEntries->clear();
    edtEntries->addItems(items);
    edtEntries->setCurrentIndex(remembered.isEmpty() ? -1 : int(items.indexOf(remembered)));
  }
  edtEntries->setEnabled(server);
  edtUsername->setEnabled(server);
  edtPassword->setEnabled(server);
  TabSheet3->SetTabVisible(server);
  lblDay->setVisible(server);
  edtDay->setVisible(server);
}

void TAgentMainform::LoadSettings() {
  const core::TLoadedSettings loaded =
      core::LoadAgentSettings(settingsFile_, [this](bool asServer) {
        (asServer ? edtServer : edtClient)->setChecked(true);
        edtServerClick();
        return edtEntries->count();
      });
  const core::TAgentSettings& settings = loaded.Settings;
  if (settings.AsServer)
    edtEntries->setCurrentIndex(settings.Entry);
  if (settings.Entry >= 0) {
    edtUsername->setText(ToQString(settings.UserName));
    if (!loaded.PasswordError)
      edtPassword->setText(ToQString(settings.Password));
  }
  edtDay->setCurrentIndex(settings.StartDay - 1);
  if (loaded.PasswordError)
    std::rethrow_exception(loaded.PasswordError);
}

void TAgentMainform::SaveSettings() {
  core::TAgentSettings settings;
  settings.AsServer = IsServer();
  settings.Entry = edtEntries->currentIndex();
  settings.UserName = FromQString(edtUsername->text());
  settings.Password = FromQString(edtPassword->text());
  settings.StartDay = StartDay();
  core::SaveAgentSettings(settingsFile_, settings);
}

void TAgentMainform::ActConnectExecute() {
  env_.Bus->Post(NM_CONNECT, env_.Bus->ComputerName());
}

void TAgentMainform::ActDisConnectExecute() {
  env_.Bus->Post(NM_DISCONNECT, env_.Bus->ComputerName());
}

void TAgentMainform::HandleNotify(const TAgentPacket& received) {
  // Anyone on the LAN can send anything: names and texts are made fit to show and log.
  const bool namesCaller = received.MsgId == NM_CONNECTING || received.MsgId == NM_CONNECTED;
  const TAgentPacket packet{received.MsgId, received.Receiver,
                            ipc::ShownText(received.Dispatcher, ipc::kMaxComputerNameBytes),
                            ipc::ShownText(received.MSG, namesCaller ? ipc::kMaxComputerNameBytes
                                                                     : ipc::kMaxShownTextBytes)};
  qCInfo(lcNotify, "notify\t%d\t%s\t%s\t%s", int(packet.MsgId), packet.Dispatcher.c_str(),
         ipc::ShownText(packet.Receiver, ipc::kMaxComputerNameBytes).c_str(), packet.MSG.c_str());
  if (IsServer() && IsLineState(packet.MsgId)) {
    // The server's own announcements were shown as they were sent; anyone else's would
    // make it show, log or hang up a line it does not have.
    if (!platform::SameSlotName(packet.Dispatcher, env_.Bus->ComputerName()))
      WarnOfOtherAnnouncer(packet.Dispatcher);
    return;
  }
  Apply(packet);
}

void TAgentMainform::Apply(const TAgentPacket& packet) {
  lblError->clear();
  switch (packet.MsgId) {
    case NM_CONNECT:
      if (IsServer() && FConnection == 0)
        DialEntry(packet);
      break;
    case NM_CONNECTING:
      lblStatus->setText(Text(core::kTextConnecting));
      SetDialer(packet.MSG);
      TrayBar1->SetCycleIcons(true);
      break;
    case NM_CONNECTED:
      ShowConnected(packet.MSG);
      break;
    case NM_DISCONNECT:
      if (IsServer() && FConnection != 0)
        HangUpEntry(packet);
      break;
    case NM_DISCONNECTING:
      lblStatus->setText(Text(core::kTextDisconnecting));
      TrayBar1->SetCycleIcons(true);
      break;
    case NM_DISCONNECTED:
      ShowDisconnected();
      break;
    case NM_STATUS:
      lblStatus->setText(ToQString(packet.MSG));
      break;
    case NM_ERROR:
      lblError->setText(ToQString(packet.MSG));
      break;
    default:
      break;
  }
}

void TAgentMainform::Announce(int32_t code, const std::string& receiver, const std::string& text) {
  env_.Bus->Send(code, receiver, text);
  if (IsServer() && env_.Bus->Reaches(receiver))
    Apply({code, receiver, env_.Bus->ComputerName(), text});
}

void TAgentMainform::WarnOfOtherAnnouncer(const std::string& computer) {
  qCWarning(lcNotify, "line state announced by %s, not by this server; ignored", computer.c_str());
  if (warnedOfOtherAnnouncer_)
    return;
  warnedOfOtherAnnouncer_ = true;
  // Not from inside the bus handler: a message box runs an event loop of its own.
  QTimer::singleShot(0, this, [computer] {
    base::MessageBox(base::Format(AgentText(core::kTextOtherAnnouncer), {computer}),
                     AgentText(core::kTextCaption), base::MB_OK | base::MB_ICONWARNING);
  });
}

void TAgentMainform::DialEntry(const TAgentPacket& packet) {
  if (edtEntries->currentIndex() < 0) {
    Announce(NM_ERROR, packet.Dispatcher, AgentText(core::kTextBadParameters));
    return;
  }
  const std::string entry = FromQString(edtEntries->currentText());
  FConnection = core::FindConnection(entry);
  if (FConnection != 0) {
    // The line is up already, perhaps dialed outside the program: announce it as is.
    const std::string dialer = DialerText();
    Announce(NM_CONNECTED, "*", dialer.empty() ? env_.Bus->ComputerName() : dialer);
    return;
  }
  const auto params = core::BuildDialParams(entry, FromQString(edtUsername->text()),
                                            FromQString(edtPassword->text()));
  SetDialer(packet.Dispatcher);
  TakeDialEvents();
  const platform::ras::DWORD error = core::StartDial(params, FConnection);
  if (error != 0) {
    // A dial refused at once holds no line; keeping its handle would make the server
    // ignore every later connect request until someone asked to disconnect.
    if (FConnection != 0)
      core::HangUpConnection(FConnection);
    FConnection = 0;
    Announce(NM_ERROR, packet.Dispatcher, core::RasErrorText(error));
  } else {
    Announce(NM_CONNECTING, packet.Dispatcher, packet.Dispatcher);
  }
}

void TAgentMainform::TakeDialEvents() {
  if (dialEventOwner == this)
    return;
  TAgentBus* bus = env_.Bus;
  core::SetDialEventSink([this, bus](const core::DialEvent& event) {
    int32_t code = NM_STATUS;
    std::string text = event.text;
    switch (event.kind) {
      case core::DialEventKind::Error:
        code = NM_ERROR;
        break;
      case core::DialEventKind::Connected:
        code = NM_CONNECTED;
        text = DialerText();
        break;
      case core::DialEventKind::Disconnected:
        code = NM_DISCONNECTED;
        text.clear();
        break;
      case core::DialEventKind::Status:
        break;
    }
    bus->Post(code, text);
    // The line service's thread must not touch the window: the window shows its own
    // announcement on its own thread, in the order the events came.
    QMetaObject::invokeMethod(
        this,
        [this, bus, code, text] {
          if (IsServer())
            Apply({code, "*", bus->ComputerName(), text});
        },
        Qt::QueuedConnection);
  });
  dialEventOwner = this;
}

void TAgentMainform::HangUpEntry(const TAgentPacket& packet) {
  if (FConnection != 0) {
    Announce(NM_DISCONNECTING, packet.Dispatcher, "");
    core::HangUpConnection(FConnection);
    FConnection = 0;
  }
  Announce(NM_DISCONNECTED, "*", packet.MSG);
}

void TAgentMainform::ShowConnected(const std::string& caller) {
  FStartTime = env_.Clock();
  lblStatus->setText(Text(core::kTextOn));
  SetDialer(caller);
  lblStart->setText(ToQString(base::DateTimeToStr(FStartTime)));
  lblRemain->clear();
  imgDisconnect->hide();
  imgConnected->show();
  FSessionUp = true;
  StatusTime->SetEnabled(true);
  TrayBar1->SetCycleIcons(false);
  TrayBar1->SetIconIndex(2);
  TrayBar1->SetHint(Text(core::kTextConnectedBy) + QLatin1Char(' ') + ToQString(caller));
}

void TAgentMainform::ShowDisconnected() {
  if (IsServer() && FSessionUp)
    WriteSessionLog();
  StatusTime->SetEnabled(false);
  lblStatus->setText(Text(core::kTextOff));
  FSessionUp = false;
  imgDisconnect->show();
  imgConnected->hide();
  FConnection = 0;
  TrayBar1->SetCycleIcons(false);
  TrayBar1->SetIconIndex(0);
  TrayBar1->SetHint(Text(core::kTextNoConnect));
  ShowTotal();
}

void TAgentMainform::StatusTimeTimer() {
  lblRemain->setText(
      ToQString(core::FormatDuration(core::ElapsedSeconds(FStartTime, env_.Clock()))));
}

std::string TAgentMainform::LogFileName(base::TDateTime date) const {
  return core::LogFileName(logDir_, date, StartDay());
}

void TAgentMainform::WriteSessionLog() {
  const base::TDateTime now = env_.Clock();
  const core::TSessionRow row{base::DateTimeToStr(FStartTime), DialerText(),
                              core::FormatDuration(core::ElapsedSeconds(FStartTime, now))};
  core::AppendSessionLine(LogFileName(now), row);
  ListView1->AddItem(ToQString(row.Date), {ToQString(row.Caller), ToQString(row.Duration)});
}

void TAgentMainform::LoadMonthLog(base::TDateTime date) {
  LoadLogFile(LogFileName(date));
}

void TAgentMainform::LoadLogFile(const std::string& path) {
  std::vector<core::TSessionRow> rows;
  if (!core::ReadLogFile(path, rows))
    return;
  ListView1->clear();
  for (const core::TSessionRow& row : rows)
    ListView1->AddItem(ToQString(row.Date), {ToQString(row.Caller), ToQString(row.Duration)});
  ShowTotal();
}

std::int64_t TAgentMainform::TotalSeconds() const {
  std::vector<core::TSessionRow> rows;
  for (int row = 0; row < ListView1->ItemCount(); ++row)
    rows.push_back({"", "", FromQString(ListView1->Cell(row, 2))});
  return core::TotalSeconds(rows);
}

void TAgentMainform::ShowTotal() {
  lblTotalTimes->setText(Text(core::kTextTotalTimes) + QStringLiteral(": ") +
                         ToQString(core::FormatDuration(TotalSeconds())));
}

int TAgentMainform::StartDay() const {
  return edtDay->currentIndex() + 1;
}

void TAgentMainform::SetDialer(const std::string& caller) {
  lblDialer->setText(ToQString(caller));
  std::lock_guard lock(dialerMutex_);
  dialerText_ = caller;
}

std::string TAgentMainform::DialerText() const {
  std::lock_guard lock(dialerMutex_);
  return dialerText_;
}

void TAgentMainform::TrayBar1Click() {
  setVisible(!isVisible());
}

void TAgentMainform::GradientPanel1MouseDown() {
  if (QWindow* window = windowHandle())
    window->startSystemMove();
}

void TAgentMainform::mousePressEvent(QMouseEvent* event) {
  GradientPanel1MouseDown();
  event->accept();
}

void TAgentMainform::TransBitBtn3Click() {
  OpenDialog1->SetInitialDir(ToQString(logDir_));
  if (OpenDialog1->Execute())
    LoadLogFile(FromQString(OpenDialog1->FileName()));
}

void TAgentMainform::actCloseExecute() {
  close();
}

void TAgentMainform::ActHideExecute() {
  hide();
}

void TAgentMainform::closeEvent(QCloseEvent* event) {
  if (!destroyed_) {
    try {
      FormDestroy();
    } catch (const std::exception& error) {
      ShowException(error);
    }
  }
  event->accept();
  emit Closed();
}

}  // namespace app
