/*
 * Keeps one notify-icon record, keyed by this component's own window and identifier 1, and sends
 * it to Shell_NotifyIconA as an add, a modify or a delete. Setters that change the icon or its tip
 * rebuild the record's icon and tip fields through PrepareNotifyData and then ask the shell to
 * modify the icon. The shell's callback reaches CallbackWindow::Perform, which passes the icon's
 * mouse messages to HandleMouseMessage; that method raises the events and opens the popup menu. A
 * timer drives CycleStep through the image list, and an event filter on the owner form hides the
 * form to the tray when it is minimised.
 */
#include "ui/OrvTraybar.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "base/Exceptions.h"
#include "platform/CodePage.h"
#include "ui/Forms.h"
#include "ui/LocalText.h"

namespace ui {

namespace {

// Fills a text field of the notify-icon record with the longest start of text whose
// 8-bit form fits it with its terminator, never half a character, and zeros after it.
// Only the start that can fit is converted: the hint may hold a caller's name from the
// bus, of any length.
template <std::size_t N>
void FillField(char (&field)[N], const QString& text) {
  // One byte is kept for the terminator, so szTip[64] takes at most 63 bytes of text.
  constexpr std::size_t limit = N - 1;
  const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                  std::size_t(text.size()));
  std::string bytes =
      FromQString(text.first(qsizetype(platform::Utf16PrefixFor(units, limit).size())));
  bytes.resize(platform::WholeCharPrefix(bytes, limit).size());
  // Since bytes holds at most limit bytes, at least the last byte of the field is always zero, so
  // the field stays terminated.
  std::fill(std::copy(bytes.begin(), bytes.end(), field), std::end(field), '\0');
}

}  // namespace

TTrayBar::TTrayBar(QObject* owner) : QObject(owner) {
  // A null owner is allowed; the tray bar then has no form to hide, restore or filter.
  if (owner != nullptr) {
    ownerForm_ = qobject_cast<QWidget*>(owner);
    if (ownerForm_ == nullptr)
      throw base::EConvertError("Invalid class typecast");
  }
  notifyData_.Wnd = &window_;
  // The shell keys icons by window and identifier, and each tray bar has its own window_, so the
  // fixed 1 cannot clash with another tray bar.
  notifyData_.uID = 1;
  notifyData_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  notifyData_.uCallbackMessage = kCallbackMessage;
  cycleTimer_.setInterval(0);
  connect(&cycleTimer_, &QTimer::timeout, this, [this] { CycleStep(); });
  if (ownerForm_ != nullptr)
    ownerForm_->installEventFilter(this);
}

TTrayBar::~TTrayBar() {
  if (ownerForm_ != nullptr)
    ownerForm_->removeEventFilter(this);
  cycleTimer_.stop();
  // The icon must not stay behind pointing at this component's window.
  Shell_NotifyIconA(NIM_DELETE, notifyData_);
}

void TTrayBar::SetIconList(TImageList* list) {
  // Drops the destroyed-connection of the previous list; otherwise destroying that list later
  // would clear the new one.
  disconnect(iconListGone_);
  iconList_ = list;
  if (list != nullptr) {
    iconListGone_ = connect(list, &QObject::destroyed, this, [this] { SetIconList(nullptr); });
  }
  // Selects the new list's first image; with a null or empty list only the index returns to 0 and
  // the icon is kept.
  SetIconIndex(0);
}

void TTrayBar::SetCycleIcons(bool cycle) {
  cycleIcons_ = cycle;
  // Starting the animation always restarts it from the first image.
  if (cycle)
    SetIconIndex(0);
  RestartCycleTimer();
}

void TTrayBar::SetCycleInterval(unsigned milliseconds) {
  cycleInterval_ = milliseconds;
  // QTimer takes an int, so a larger value is capped: 4000000000 becomes 2147483647.
  cycleTimer_.setInterval(int(std::min<unsigned>(milliseconds, INT32_MAX)));
  RestartCycleTimer();
}

// An interval of 0 never fires, where QTimer would fire on every pass of the event loop.
void TTrayBar::RestartCycleTimer() {
  if (cycleIcons_ && cycleInterval_ > 0) {
    // Only starts a stopped timer, so a timer that is already running keeps its current interval.
    if (!cycleTimer_.isActive())
      cycleTimer_.start();
  } else {
    cycleTimer_.stop();
  }
}

void TTrayBar::SetHint(const QString& hint) {
  hint_ = hint;
  ModifyIcon();
}

void TTrayBar::SetShowHint(bool show) {
  showHint_ = show;
  ModifyIcon();
}

void TTrayBar::SetIcon(const QIcon& icon) {
  icon_ = icon;
  ModifyIcon();
}

void TTrayBar::SetIconVisible(bool visible) {
  if (visible) {
    ShowIcon();
  } else {
    HideIcon();
  }
}

void TTrayBar::SetIconIndex(int index) {
  if (iconList_ != nullptr && iconList_->Count() > 0) {
    // Out-of-range indexes are pulled into the list: with 3 images, 7 becomes 2 and -1 becomes 0.
    iconIndex_ = std::clamp(index, 0, iconList_->Count() - 1);
    icon_ = iconList_->GetIcon(iconIndex_);
  } else {
    // Nothing to index into: index 0, and the icon as it is.
    iconIndex_ = 0;
  }
  ModifyIcon();
}

void TTrayBar::PrepareNotifyData() {
  notifyData_.hIcon = icon_;
  // With ShowHint off the tip is sent empty, so the icon has no tip.
  FillField(notifyData_.szTip, showHint_ ? hint_ : QString());
}

bool TTrayBar::ShowBalloonHint(const QString& title, const QString& text, std::uint32_t infoFlags) {
  PrepareNotifyData();
  // A copy: the record kept for the icon's changes must not carry the balloon along.
  TNotifyIconDataA balloon = notifyData_;
  balloon.uFlags |= NIF_INFO;
  FillField(balloon.szInfoTitle, title);
  FillField(balloon.szInfo, text);
  balloon.dwInfoFlags = infoFlags;
  // The shell answers false when the icon has not been added.
  return Shell_NotifyIconA(NIM_MODIFY, balloon);
}

bool TTrayBar::ShowIcon() {
  // The wish is stored before the shell is asked, so IconVisible reflects it even when the shell
  // refuses, for example an add of an icon that is already there.
  iconVisible_ = true;
  PrepareNotifyData();
  return Shell_NotifyIconA(NIM_ADD, notifyData_);
}

bool TTrayBar::HideIcon() {
  iconVisible_ = false;
  PrepareNotifyData();
  return Shell_NotifyIconA(NIM_DELETE, notifyData_);
}

bool TTrayBar::ModifyIcon() {
  PrepareNotifyData();
  return Shell_NotifyIconA(NIM_MODIFY, notifyData_);
}

int TTrayBar::NextIndex() const {
  // Wraps to the start: with 3 images, index 2 is followed by 0. The caller must make sure the
  // list is set and not empty.
  return iconIndex_ < iconList_->Count() - 1 ? iconIndex_ + 1 : 0;
}

void TTrayBar::CycleStep() {
  if (iconList_ == nullptr || iconList_->Count() == 0)
    return;
  // The current image is sent again, OnCycle learns the coming index, and then SetIconIndex shows
  // it. For example, at index 2 of 3 the step re-sends image 2, reports 0, and then shows image 0.
  icon_ = iconList_->GetIcon(iconIndex_);
  const int next = NextIndex();
  Cycle(next);
  ModifyIcon();
  SetIconIndex(next);
}

void TTrayBar::CallbackWindow::Perform(std::uint32_t message, std::uintptr_t,
                                       std::intptr_t lParam) {
  if (message == kCallbackMessage)
    tray_.HandleMouseMessage(std::uint32_t(lParam));
}

void TTrayBar::HandleMouseMessage(std::uint32_t mouseMessage) {
  // While the tray bar is disabled, every mouse message is dropped, including those that would
  // open the menu.
  if (!enabled_)
    return;
  const TShiftState shift = KeyboardShiftState();
  const QPoint at = QCursor::pos();
  switch (mouseMessage) {
    case WM_MOUSEMOVE:
      MouseMove(shift, at.x(), at.y());
      break;
    case WM_LBUTTONDOWN:
      MouseDown(mbLeft, shift | ssLeft, at.x(), at.y());
      // Click fires only on a left-button release that follows a press seen here.
      leftLatch_ = true;
      if (leftPopup_)
        PopupAtCursor();
      break;
    case WM_LBUTTONUP:
      if (leftLatch_) {
        leftLatch_ = false;
        Click();
      }
      MouseUp(mbLeft, shift | ssLeft, at.x(), at.y());
      break;
    case WM_LBUTTONDBLCLK:
      DblClick();
      if (popupMenu_ != nullptr && popupMenu_->AutoPopup() && !leftPopup_) {
        TMenuItem* chosen = nullptr;
        // Walks from the last item to the first and keeps overwriting chosen, so the
        // lowest-indexed default item wins: if items 1 and 3 are defaults, item 1 is clicked.
        for (int i = popupMenu_->Count() - 1; i >= 0; --i) {
          TMenuItem* item = popupMenu_->Items(i);
          if (item != nullptr && item->Default())
            chosen = item;
        }
        if (chosen != nullptr)
          chosen->Click();
      }
      break;
    case WM_RBUTTONDOWN:
      MouseDown(mbRight, shift | ssRight, at.x(), at.y());
      // The right button opens the menu on press, whatever LeftPopup says.
      PopupAtCursor();
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift | ssRight, at.x(), at.y());
      break;
    case WM_MBUTTONDOWN:
      MouseDown(mbMiddle, shift | ssMiddle, at.x(), at.y());
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift | ssMiddle, at.x(), at.y());
      break;
    default:
      break;
  }
}

void TTrayBar::PopupAtCursor() {
  if (popupMenu_ == nullptr || !popupMenu_->AutoPopup())
    return;
  if (ownerForm_ != nullptr)
    ownerForm_->activateWindow();
  // Records this tray bar as the component the menu was opened for.
  popupMenu_->SetPopupComponent(this);
  popupMenu_->Popup(QCursor::pos());
}

void TTrayBar::DoMinimizeToTray() {
  if (ownerForm_ != nullptr)
    ownerForm_->hide();
  SetIconVisible(true);
}

void TTrayBar::Loaded() {
  if (startMinimized_ && ownerForm_ != nullptr) {
    // Only a TForm owner can be kept from showing as the main form; any widget owner is hidden.
    if (auto* form = qobject_cast<TForm*>(ownerForm_))
      form->SetShowMainForm(false);
    ownerForm_->hide();
  }
  ModifyIcon();
  // Adds or removes the icon according to the stored IconVisible, which is true unless it was set
  // otherwise before loading.
  SetIconVisible(iconVisible_);
}

void TTrayBar::Click() {
  if (OnClick)
    OnClick(this);
}

void TTrayBar::DblClick() {
  if (OnDblClick)
    OnDblClick(this);
}

void TTrayBar::Cycle(int nextIndex) {
  if (OnCycle)
    OnCycle(this, nextIndex);
}

void TTrayBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown)
    OnMouseDown(this, button, shift, x, y);
}

void TTrayBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp)
    OnMouseUp(this, button, shift, x, y);
}

void TTrayBar::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove)
    OnMouseMove(this, shift, x, y);
}

bool TTrayBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ownerForm_) {
    if (event->type() == QEvent::WindowStateChange && ownerForm_->isMinimized() &&
        minimizeToTray_) {
      // After the minimising has run its course, which would show the form again.
      QMetaObject::invokeMethod(
          this, [this] { DoMinimizeToTray(); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Show && ownerForm_->isMinimized()) {
      // Brought back from the tray: the form comes up restored and in front.
      ownerForm_->setWindowState(ownerForm_->windowState() & ~Qt::WindowMinimized);
      ownerForm_->raise();
      ownerForm_->activateWindow();
    }
  }
  // The event always passes on; the filter only reacts to it and never consumes it.
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
