#include "ui/ShellNotify.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "ui/LocalText.h"

namespace ui {

namespace {

struct ShownIcon {
  TNotifyIconDataA data;
  // Null when there is no system tray to show the icon in. Owned by the application
  // object, so an icon left behind never outlives Qt.
  QPointer<QSystemTrayIcon> trayIcon;
};

struct NotificationArea {
  std::map<std::pair<const TNotifyIconWindow*, std::uint32_t>, ShownIcon> icons;
  std::optional<TNotifyIconCall> lastCall;
  std::optional<TNotifyIconBalloon> lastBalloon;
  std::uint64_t balloonCount = 0;
};

NotificationArea& Area() {
  static NotificationArea area;
  return area;
}

// A record's text field, which need not be terminated: a caller that fills all of it
// gets all of it, never more.
template <std::size_t N>
QString FieldText(const char (&field)[N]) {
  return ToQString(std::string_view(field, strnlen(field, N)));
}

QSystemTrayIcon::MessageIcon BalloonIcon(std::uint32_t infoFlags) {
  // The low bits name the icon; the higher ones (sound, large icon) have no Qt match.
  switch (infoFlags & 3) {
    case NIIF_INFO:
      return QSystemTrayIcon::Information;
    case NIIF_WARNING:
      return QSystemTrayIcon::Warning;
    case NIIF_ERROR:
      return QSystemTrayIcon::Critical;
    default:
      return QSystemTrayIcon::NoIcon;
  }
}

// The desktop's own notifications go away by themselves; Qt has no call to take one
// down, so an empty text only shows nothing.
void ShowBalloon(NotificationArea& area, const ShownIcon& shown, const TNotifyIconDataA& data) {
  if (!(data.uFlags & NIF_INFO) || data.szInfo[0] == '\0')
    return;
  TNotifyIconBalloon balloon;
  balloon.Wnd = data.Wnd;
  balloon.uID = data.uID;
  balloon.Title = FieldText(data.szInfoTitle);
  balloon.Text = FieldText(data.szInfo);
  balloon.InfoFlags = data.dwInfoFlags;
  if (shown.trayIcon != nullptr) {
    constexpr int kDesktopDefault = 10000;
    // Qt takes an int; a longer wish than that is the desktop's to cut anyway.
    const int timeout =
        data.uTimeout == 0 || data.uTimeout > 60000 ? kDesktopDefault : int(data.uTimeout);
    shown.trayIcon->showMessage(balloon.Title, balloon.Text, BalloonIcon(data.dwInfoFlags),
                                timeout);
  }
  area.lastBalloon = std::move(balloon);
  ++area.balloonCount;
}

// Qt reports whole gestures; the icon's owner expects the mouse messages a shell sends.
void Deliver(const TNotifyIconDataA& data, QSystemTrayIcon::ActivationReason reason) {
  if (data.Wnd == nullptr || !(data.uFlags & NIF_MESSAGE))
    return;
  const auto send = [&](std::uint32_t mouseMessage) {
    data.Wnd->Perform(data.uCallbackMessage, data.uID, std::intptr_t(mouseMessage));
  };
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      send(WM_LBUTTONDOWN);
      send(WM_LBUTTONUP);
      break;
    case QSystemTrayIcon::DoubleClick:
      send(WM_LBUTTONDBLCLK);
      break;
    case QSystemTrayIcon::Context:
      send(WM_RBUTTONDOWN);
      send(WM_RBUTTONUP);
      break;
    case QSystemTrayIcon::MiddleClick:
      send(WM_MBUTTONDOWN);
      send(WM_MBUTTONUP);
      break;
    case QSystemTrayIcon::Unknown:
      break;
  }
}

void Apply(ShownIcon& shown, const TNotifyIconDataA& data) {
  if (data.uFlags & NIF_ICON)
    shown.data.hIcon = data.hIcon;
  if (data.uFlags & NIF_TIP)
    std::memcpy(shown.data.szTip, data.szTip, sizeof data.szTip);
  // A balloon is shown once, not again with every later change of the icon.
  shown.data.uFlags |= data.uFlags & ~NIF_INFO;
  if (data.uFlags & NIF_MESSAGE)
    shown.data.uCallbackMessage = data.uCallbackMessage;
  if (shown.trayIcon == nullptr)
    return;
  shown.trayIcon->setIcon(shown.data.hIcon);
  shown.trayIcon->setToolTip(FieldText(shown.data.szTip));
}

}  // namespace

bool Shell_NotifyIconA(std::uint32_t message, const TNotifyIconDataA& data) {
  NotificationArea& area = Area();
  area.lastCall = TNotifyIconCall{message, data};
  const auto key = std::make_pair(static_cast<const TNotifyIconWindow*>(data.Wnd), data.uID);
  const auto found = area.icons.find(key);
  switch (message) {
    case NIM_ADD: {
      if (found != area.icons.end())
        return false;
      ShownIcon& shown = area.icons[key];
      shown.data = data;
      if (QCoreApplication::instance() != nullptr && QSystemTrayIcon::isSystemTrayAvailable()) {
        shown.trayIcon = new QSystemTrayIcon(QCoreApplication::instance());
        const TNotifyIconDataA* record = &shown.data;  // map nodes stay put
        QObject::connect(
            shown.trayIcon, &QSystemTrayIcon::activated,
            [record](QSystemTrayIcon::ActivationReason reason) { Deliver(*record, reason); });
        Apply(shown, data);
        shown.trayIcon->show();
      }
      ShowBalloon(area, shown, data);
      return true;
    }
    case NIM_MODIFY:
      if (found == area.icons.end())
        return false;
      Apply(found->second, data);
      ShowBalloon(area, found->second, data);
      return true;
    case NIM_DELETE:
      if (found == area.icons.end())
        return false;
      if (QSystemTrayIcon* trayIcon = found->second.trayIcon) {
        // The removal may come from inside one of the icon's own signals.
        trayIcon->disconnect();
        trayIcon->hide();
        trayIcon->deleteLater();
      }
      area.icons.erase(found);
      return true;
    default:
      return false;
  }
}

std::optional<TNotifyIconCall> LastNotifyIconCall() {
  return Area().lastCall;
}

bool NotifyIconShown(const TNotifyIconWindow* window, std::uint32_t id) {
  return Area().icons.count(std::make_pair(window, id)) != 0;
}

std::optional<TNotifyIconBalloon> LastNotifyIconBalloon() {
  return Area().lastBalloon;
}

std::uint64_t NotifyIconBalloonCount() {
  return Area().balloonCount;
}

}  // namespace ui
