/*
 * Builds the agent's main window around one TAgentSession, which takes the bus, clock and log
 * folder from the environment and shows its warnings in message boxes. The window's controls,
 * timers and tray icon are wired to the session. Every change on the Options page is pushed to the
 * session as it happens, and the session calls back with a view that Render draws, redrawing only
 * the parts that changed since the last view. Start-up runs in a fixed order, with settings loaded
 * and options pushed before the session starts; teardown runs once, from closing or from
 * destruction, and stops the session before the settings are saved.
 */
#include "app/AgentMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <climits>

#include "agent/AgentPaths.h"
#include "agent/AgentSettings.h"
#include "agent/AgentTexts.h"
#include "agent/RasHelpers.h"
#include "app/Application.h"
#include "base/Dialogs.h"
#include "base/Format.h"
#include "base/FormatDateTime.h"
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

using agent::AgentText;

QString Text(agent::AgentTextId id) {
  return ToQString(AgentText(id));
}

// Every notification a copy handles, for following a LAN of copies; off unless Qt's
// logging rules switch it on (QT_LOGGING_RULES="nimbrel.notify.info=true").
Q_LOGGING_CATEGORY(lcNotify, "nimbrel.notify", QtWarningMsg)

}  // namespace

// An empty settings file or log folder in the environment falls back to the default path. session_
// reads env_, which was just moved into, so env_ must be declared before session_.
TAgentMainform::TAgentMainform(TAgentEnvironment environment, QWidget* parent)
    : ui::TForm(parent),
      env_(std::move(environment)),
      settingsFile_(env_.SettingsFile.empty() ? agent::SettingsFileName() : env_.SettingsFile),
      session_({env_.Bus,
                env_.Clock,
                env_.LogDir.empty() ? agent::LogDirectory() : env_.LogDir,
                {},
                [](const std::string& message) {
                  base::MessageBox(message, AgentText(agent::kTextCaption),
                                   base::MB_OK | base::MB_ICONWARNING);
                }}) {
  CreateComponents();
  actClose->OnExecute = [this](QObject*) { actCloseExecute(); };
  ActHide->OnExecute = [this](QObject*) { ActHideExecute(); };
  ActConnect->OnExecute = [this](QObject*) { ActConnectExecute(); };
  ActDisConnect->OnExecute = [this](QObject*) { ActDisConnectExecute(); };
  edtServer->OnClick = [this](QObject*) { edtServerClick(); };
  // Both mode buttons run the same handler, which reads which one is checked.
  edtClient->OnClick = [this](QObject*) { edtServerClick(); };
  StatusTime->OnTimer = [this](QObject*) { StatusTimeTimer(); };
  // Checks the line with the LAN while it is up or changing; idle otherwise.
  CheckTimer->SetInterval(
      static_cast<int>(std::chrono::milliseconds(agent::kLineCheckPeriod).count()));
  // Each tick lets the session check the line, and the timer turns itself off once the session
  // stops watching; Render turns it back on.
  CheckTimer->OnTimer = [this](QObject*) {
    session_.CheckLine();
    if (!session_.WatchesLine())
      CheckTimer->SetEnabled(false);
  };
  TrayBar1->OnClick = [this](QObject*) { TrayBar1Click(); };
  mnuAutostart->OnClick = [this](QObject*) { mnuAutostartClick(); };
  mnuNotifications->OnClick = [this](QObject*) { mnuNotificationsClick(); };
  TransBitBtn3->OnClick = [this](QObject*) { TransBitBtn3Click(); };
  // The page panels cover the window as much as the background does: free points on
  // them drag the window too.
  for (ui::TGradientPanel* panel : {GradientPanel1, GradientPanel2, GradientPanel3, GradientPanel4})
    panel->OnMouseDown = [this](QObject*, ui::TMouseButton, ui::TShiftState, int, int) {
      GradientPanel1MouseDown();
    };
  // Every choice on the Options page reaches the session as it is made.
  const auto push = [this] { PushOptions(); };
  // Each push sends the whole set of options, not just the field that changed.
  connect(edtEntries, &QComboBox::currentIndexChanged, this, push);
  connect(edtDay, &QComboBox::currentIndexChanged, this, push);
  connect(edtUsername, &QLineEdit::textChanged, this, push);
  connect(edtPassword, &QLineEdit::textChanged, this, push);
  connect(edtServer, &QRadioButton::toggled, this, push);
  // Every view the session publishes goes to Render.
  session_.SetChangeHandler([this](const agent::TSessionView& view) { Render(view); });
  // Each packet the session sees is logged under lcNotify as tab-separated code, sender, receiver
  // and text.
  session_.AddObserver([](const TAgentPacket& packet) {
    qCInfo(lcNotify, "notify\t%d\t%s\t%s\t%s", int(packet.MsgId), packet.Dispatcher.c_str(),
           packet.Receiver.c_str(), packet.MSG.c_str());
  });
  // Without a primary screen the window keeps its position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  Loaded();
  FormCreate();
}

TAgentMainform::~TAgentMainform() {
  // destroyed_ means FormDestroy already ran from closeEvent. An exception is caught and shown
  // here because none may leave a destructor.
  if (!destroyed_) {
    try {
      FormDestroy();
    } catch (const std::exception& error) {
      ShowException(error);
    }
  }
}

void TAgentMainform::FormCreate() {
  // Errors that do not stop the window from working are reported once it is complete.
  std::exception_ptr languageError;
  // A language that cannot be set is reported once the window is complete, instead of stopping it.
  try {
    ui::SetLanguage(ui::SystemDefaultLangId(), QString());
  } catch (...) {
    languageError = std::current_exception();
  }
  lblCaption->setText(Text(agent::kTextCaption));
  setWindowTitle(lblCaption->text());

  QPainterPath rounded;
  // The mask is cut from the size the window has now, with corner radii 15 and 10.
  rounded.addRoundedRect(QRectF(0, 0, width(), height()), 15, 10);
  setMask(QRegion(rounded.toFillPolygon().toPolygon()));

  // Fills the entry list and sets the controls for the mode before the saved settings pick an
  // entry.
  edtServerClick();
  // The start day, the display and the month's log do not depend on the stored password.
  std::exception_ptr settingsError;
  try {
    // LoadSettings applies what it can before throwing, so the rest of start-up still runs.
    LoadSettings();
  } catch (...) {
    settingsError = std::current_exception();
  }
  // The loaded choices reach the session before it starts.
  PushOptions();
  SyncAutostart();
  session_.Start();
  notifying_ = true;
  qCInfo(lcNotify, "ready\t%s\t%s", env_.Bus->ComputerName().c_str(),
         IsServer() ? "server" : "client");
  // Deferred errors are shown in order, the language error first; the settings notices follow.
  for (const std::exception_ptr& error : {languageError, settingsError}) {
    if (error)
      ShowException(error);
  }
  for (const std::string& notice : settingsNotices_)
    base::MessageBox(notice, AgentText(agent::kTextCaption), base::MB_OK | base::MB_ICONWARNING);
}

void TAgentMainform::FormDestroy() {
  // Set first, so that a throw from Stop or SaveSettings does not make closeEvent or the
  // destructor run this again.
  destroyed_ = true;
  // The session is stopped before the settings are saved.
  session_.Stop();
  SaveSettings();
}

bool TAgentMainform::IsServer() const {
  return edtServer->isChecked();
}

void TAgentMainform::edtServerClick() {
  const bool server = IsServer();
  if (server) {
    // The entry chosen before is found again by name in the refreshed list; if it is gone, indexOf
    // gives -1 and nothing is selected.
    const QString remembered =
        edtEntries->currentIndex() >= 0 ? edtEntries->currentText() : QString();
    std::vector<std::string> names;
    agent::GetEntryNames(names);
    QStringList items;
    for (const std::string& name : names)
      items.append(ToQString(name));
    edtEntries->clear();
    edtEntries->addItems(items);
    edtEntries->setCurrentIndex(remembered.isEmpty() ? -1 : int(items.indexOf(remembered)));
  }
  // In client mode the entry, name and password keep their values but are disabled, and the usage
  // tab and the day choice are hidden.
  edtEntries->setEnabled(server);
  edtUsername->setEnabled(server);
  edtPassword->setEnabled(server);
  TabSheet3->SetTabVisible(server);
  lblDay->setVisible(server);
  edtDay->setVisible(server);
  PushOptions();
}

void TAgentMainform::PushOptions() {
  agent::TSessionOptions options;
  options.AsServer = IsServer();
  // The entry stays empty for a client or when nothing is selected.
  if (options.AsServer && edtEntries->currentIndex() >= 0)
    options.Entry = FromQString(edtEntries->currentText());
  options.UserName = FromQString(edtUsername->text());
  options.Password = FromQString(edtPassword->text());
  options.StartDay = StartDay();
  session_.SetOptions(std::move(options));
}

void TAgentMainform::LoadSettings() {
  // The loader gets a callback that checks the mode button, refills the entries for that mode and
  // returns how many entries the list then holds.
  const agent::TLoadedSettings loaded =
      agent::LoadAgentSettings(settingsFile_, [this](bool asServer) {
        (asServer ? edtServer : edtClient)->setChecked(true);
        edtServerClick();
        return edtEntries->count();
      });
  const agent::TAgentSettings& settings = loaded.Settings;
  // The saved entry index is used only in server mode.
  if (settings.AsServer)
    edtEntries->setCurrentIndex(settings.Entry);
  // The user name and password are applied only when an entry was saved, and the password is left
  // out when reading it failed.
  if (settings.Entry >= 0) {
    edtUsername->setText(ToQString(settings.UserName));
    if (!loaded.PasswordError)
      edtPassword->setText(ToQString(settings.Password));
  }
  // Start day 1 maps to combo index 0.
  edtDay->setCurrentIndex(settings.StartDay - 1);
  autostart_ = settings.Autostart;
  SetNotifications(settings.Notifications);
  settingsUnread_ = loaded.Unreadable;
  settingsNotices_ = loaded.Notices;
  // The password error is raised only after every other setting is in place, for FormCreate to
  // report.
  if (loaded.PasswordError)
    std::rethrow_exception(loaded.PasswordError);
}

void TAgentMainform::SaveSettings() {
  agent::TAgentSettings settings;
  settings.AsServer = IsServer();
  // The entry is stored by index, which is -1 when nothing is selected.
  settings.Entry = edtEntries->currentIndex();
  settings.UserName = FromQString(edtUsername->text());
  settings.Password = FromQString(edtPassword->text());
  settings.StartDay = StartDay();
  settings.Autostart = autostart_;
  settings.Notifications = notifications_;
  agent::SaveAgentSettings(settingsFile_, settings);
}

void TAgentMainform::ActConnectExecute() {
  session_.RequestConnect();
}

void TAgentMainform::ActDisConnectExecute() {
  session_.RequestDisconnect();
}

void TAgentMainform::Render(const agent::TSessionView& view) {
  // The texts are set on every view; the other parts only when their part of the view changed, or
  // on the first render.
  lblStatus->setText(ToQString(view.Status));
  lblDialer->setText(ToQString(view.Caller));
  lblError->setText(ToQString(view.Error));
  // The start label is set only when a session comes up, and it keeps its text when the line goes
  // down.
  if (!rendered_ || view.SessionUp != shown_.SessionUp || view.Start != shown_.Start) {
    if (view.SessionUp) {
      lblStart->setText(ToQString(base::DateTimeToStr(view.Start)));
      lblRemain->clear();
    }
    imgDisconnect->setVisible(!view.SessionUp);
    imgConnected->setVisible(view.SessionUp);
    StatusTime->SetEnabled(view.SessionUp);
  }
  // Set only when it changes: setting a timer starts its count again.
  if (CheckTimer->Enabled() != session_.WatchesLine())
    CheckTimer->SetEnabled(session_.WatchesLine());
  if (!rendered_ || view.Icon != shown_.Icon) {
    // A cycling icon animates; otherwise index 2 shows the line on and index 0 shows it off.
    TrayBar1->SetCycleIcons(view.Icon == agent::TrayIcon::Cycling);
    if (view.Icon != agent::TrayIcon::Cycling)
      TrayBar1->SetIconIndex(view.Icon == agent::TrayIcon::On ? 2 : 0);
  }
  if (!rendered_ || view.Hint != shown_.Hint)
    TrayBar1->SetHint(ToQString(view.Hint));
  // A different row list from the session is redrawn; the same list is left as shown.
  if (!rendered_ || view.Rows != shown_.Rows)
    RenderRows(view);
  // The total is rewritten on every view as h:m:s without padding.
  lblTotalTimes->setText(Text(agent::kTextTotalTimes) + QStringLiteral(": ") +
                         ToQString(agent::FormatDuration(view.TotalSeconds)));
  NotifyChange(view);
  // The view is kept so the next one can be compared against it.
  shown_ = view;
  rendered_ = true;
}

void TAgentMainform::RenderRows(const agent::TSessionView& view) {
  const std::vector<agent::TSessionRow>& rows = *view.Rows;
  const std::vector<agent::TSessionRow>& onShow = *shown_.Rows;
  // The list reads the session's own rows, which are never changed once published, and
  // converts only the cells it paints: a month of sessions is neither copied nor converted.
  auto cell = [rows = view.Rows](int row, int column) {
    // Column 0 is the date, 1 the caller and 2 the duration; any other column is empty.
    const agent::TSessionRow& item = (*rows)[static_cast<std::size_t>(row)];
    switch (column) {
      case 0:
        return ToQString(item.Date);
      case 1:
        return ToQString(item.Caller);
      case 2:
        return ToQString(item.Duration);
      default:
        return QString();
    }
  };
  // The log reader bounds the rows far below this; the list counts them in an int.
  const int count = static_cast<int>(std::min<std::size_t>(rows.size(), INT_MAX));
  // A session that ends adds one row to those on show.
  const bool appended = rendered_ && rows.size() == onShow.size() + 1 &&
                        std::equal(onShow.begin(), onShow.end(), rows.begin());
  if (appended)
    ListView1->AppendRows(count, std::move(cell));
  else
    ListView1->SetRows(count, std::move(cell));
}

void TAgentMainform::StatusTimeTimer() {
  // Runs on each tick while a session is up; Render enables the timer only then.
  lblRemain->setText(ToQString(session_.RemainText()));
}

std::string TAgentMainform::LogFileName(base::TDateTime date) const {
  return session_.LogFileName(date);
}

void TAgentMainform::LoadLogFile(const std::string& path) {
  session_.LoadLogFile(path);
}

int TAgentMainform::StartDay() const {
  // An empty day combo gives index -1, and so day 0.
  return edtDay->currentIndex() + 1;
}

void TAgentMainform::TrayBar1Click() {
  // A tray click toggles the window between shown and hidden.
  setVisible(!isVisible());
}

void TAgentMainform::GradientPanel1MouseDown() {
  // The window system moves the window for as long as the button is held.
  if (QWindow* window = windowHandle())
    window->startSystemMove();
}

void TAgentMainform::mousePressEvent(QMouseEvent* event) {
  // A press on the window's own background drags it too.
  GradientPanel1MouseDown();
  event->accept();
}

void TAgentMainform::ShowForeground() {
  showNormal();
  raise();
  activateWindow();
}

void TAgentMainform::TransBitBtn3Click() {
  // The open dialog starts in the session's log folder, and a cancelled dialog loads nothing.
  OpenDialog1->SetInitialDir(ToQString(session_.LogDir()));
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
  // Closing runs FormDestroy unless it already ran; an exception is shown rather than stopping the
  // close.
  if (!destroyed_) {
    try {
      FormDestroy();
    } catch (const std::exception& error) {
      ShowException(error);
    }
  }
  event->accept();
  // Closed is emitted even when FormDestroy failed.
  emit Closed();
}

}  // namespace app
