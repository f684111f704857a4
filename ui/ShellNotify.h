// The notification-area stand-in: one function taking the notify-icon record, as the
// shell's Shell_NotifyIconA does. It forwards to QSystemTrayIcon when a system tray
// exists and keeps the last record either way, so the icon's owner can be tested
// without a tray. A balloon (NIF_INFO) becomes the desktop's notification through
// QSystemTrayIcon::showMessage, and is recorded on its own: the icon's next change
// would replace it as the last call.
#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>
#include <optional>

namespace ui {

// Messages of Shell_NotifyIconA.
constexpr std::uint32_t NIM_ADD = 0;
constexpr std::uint32_t NIM_MODIFY = 1;
constexpr std::uint32_t NIM_DELETE = 2;

// Which fields of the record are valid.
constexpr std::uint32_t NIF_MESSAGE = 1;
constexpr std::uint32_t NIF_ICON = 2;
constexpr std::uint32_t NIF_TIP = 4;
constexpr std::uint32_t NIF_INFO = 0x10;

// The balloon's icon (dwInfoFlags).
constexpr std::uint32_t NIIF_NONE = 0;
constexpr std::uint32_t NIIF_INFO = 1;
constexpr std::uint32_t NIIF_WARNING = 2;
constexpr std::uint32_t NIIF_ERROR = 3;

// Mouse messages the callback message carries in its low parameter.
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;

// The window that receives an icon's callback message.
class TNotifyIconWindow {
 public:
  virtual ~TNotifyIconWindow() = default;
  virtual void Perform(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
};

// The notify-icon record. The tip and the balloon's texts are zero-terminated strings in
// the system code page; at most 63 bytes of the tip and the title and 255 of the
// balloon's text reach the shell.
struct TNotifyIconDataA {
  std::uint32_t cbSize = sizeof(TNotifyIconDataA);
  TNotifyIconWindow* Wnd = nullptr;
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  QIcon hIcon;
  char szTip[64] = {};
  // With NIF_INFO: the balloon. An empty text takes a balloon on show down.
  char szInfo[256] = {};
  std::uint32_t uTimeout = 0;  // milliseconds; 0 leaves it to the desktop
  char szInfoTitle[64] = {};
  std::uint32_t dwInfoFlags = NIIF_NONE;
};

// Adds, changes or removes the icon that the record's window and identifier name.
// False when the request makes no sense: adding an icon that is there, changing or
// removing one that is not, or an unknown message.
bool Shell_NotifyIconA(std::uint32_t message, const TNotifyIconDataA& data);

struct TNotifyIconCall {
  std::uint32_t message;
  TNotifyIconDataA data;
};

// The last call the shell received, whether or not a tray exists; empty before the first.
std::optional<TNotifyIconCall> LastNotifyIconCall();
// Whether the icon of that window and identifier is in the notification area now.
bool NotifyIconShown(const TNotifyIconWindow* window, std::uint32_t id);

// A balloon the shell showed, with its texts as Qt got them.
struct TNotifyIconBalloon {
  const TNotifyIconWindow* Wnd = nullptr;
  std::uint32_t uID = 0;
  QString Title;
  QString Text;
  std::uint32_t InfoFlags = NIIF_NONE;
};

// The last balloon shown, whether or not a tray exists; empty before the first.
std::optional<TNotifyIconBalloon> LastNotifyIconBalloon();
// How many balloons have been shown since the program started.
std::uint64_t NotifyIconBalloonCount();

}  // namespace ui
