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
};

NotificationArea& Area() {
  static NotificationArea area;
  return area;
}

QString TipText(const TNotifyIconDataA& data) {
  return ToQString(std::string_view(data.szTip, strnlen(data.szTip, sizeof data.szTip)));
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
  shown.data.uFlags |= data.uFlags;
  if (data.uFlags & NIF_MESSAGE)
    shown.data.uCallbackMessage = data.uCallbackMessage;
  if (shown.trayIcon == nullptr)
    return;
  shown.trayIcon->setIcon(shown.data.hIcon);
  shown.trayIcon->setToolTip(TipText(shown.data));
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
      return true;
    }
    case NIM_MODIFY:
      if (found == area.icons.end())
        return false;
      Apply(found->second, data);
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

}  // namespace ui
