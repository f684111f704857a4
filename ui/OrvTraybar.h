// The notification-area icon of a form (unit OrvTraybar): keeps the shell's icon in step
// with its properties, animates through an image list, turns the icon's mouse messages
// into events, opens a popup menu and can hide the application to the tray.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "ui/Component.h"
#include "ui/Controls.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/ShellNotify.h"

class QWidget;

namespace ui {

class TForm;

using TCycleEvent = std::function<void(QObject* sender, int nextIndex)>;

class TTrayBar : public QObject, public TLoadable {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(bool DesignPreview READ DesignPreview WRITE SetDesignPreview)
  Q_PROPERTY(bool CycleIcons READ CycleIcons WRITE SetCycleIcons)
  Q_PROPERTY(unsigned CycleInterval READ CycleInterval WRITE SetCycleInterval)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
  Q_PROPERTY(bool IconVisible READ IconVisible WRITE SetIconVisible)
  Q_PROPERTY(int IconIndex READ IconIndex WRITE SetIconIndex)
  Q_PROPERTY(bool LeftPopup READ LeftPopup WRITE SetLeftPopup)
  Q_PROPERTY(bool StartMinimized READ StartMinimized WRITE SetStartMinimized)
  Q_PROPERTY(bool MinimizeToTray READ MinimizeToTray WRITE SetMinimizeToTray)

 public:
  // The callback message the shell sends the component's window.
  static constexpr std::uint32_t kCallbackMessage = 0x0800;

  // The owner, when given, must be a widget (the form whose tray icon this is).
  explicit TTrayBar(QObject* owner = nullptr);
  ~TTrayBar() override;

  // Only a form designer would show the icon for it; here it is just stored.
  bool DesignPreview() const { return designPreview_; }
  void SetDesignPreview(bool preview) { designPreview_ = preview; }
  TImageList* IconList() const { return iconList_; }
  void SetIconList(TImageList* list);
  bool CycleIcons() const { return cycleIcons_; }
  void SetCycleIcons(bool cycle);
  unsigned CycleInterval() const { return cycleInterval_; }
  void SetCycleInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  QString Hint() const { return hint_; }
  void SetHint(const QString& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  const QIcon& Icon() const { return icon_; }
  void SetIcon(const QIcon& icon);
  bool IconVisible() const { return iconVisible_; }
  void SetIconVisible(bool visible);
  int IconIndex() const { return iconIndex_; }
  void SetIconIndex(int index);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  bool LeftPopup() const { return leftPopup_; }
  void SetLeftPopup(bool left) { leftPopup_ = left; }
  bool StartMinimized() const { return startMinimized_; }
  void SetStartMinimized(bool minimized) { startMinimized_ = minimized; }
  bool MinimizeToTray() const { return minimizeToTray_; }
  void SetMinimizeToTray(bool toTray) { minimizeToTray_ = toTray; }

  // Each tells the shell and returns its answer.
  virtual bool ShowIcon();
  virtual bool HideIcon();
  virtual bool ModifyIcon();
  // A notification from the icon (the shell's balloon): title and text are cut to whole
  // characters within the record's fields, infoFlags is one of the NIIF_ values. Shown
  // once; the icon's later changes do not repeat it. False when the icon is not shown.
  bool ShowBalloonHint(const QString& title, const QString& text, std::uint32_t infoFlags);

  // One step of the animation; the cycle timer runs it every `CycleInterval`.
  void CycleStep();
  // Opens the popup menu at the pointer, if there is one and it pops up by itself.
  void PopupAtCursor();
  // Hides the owner form and makes sure the icon is there to bring it back.
  virtual void DoMinimizeToTray();

  // After the form has all its components: hide it at start if asked, then show the icon.
  void Loaded() override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TCycleEvent OnCycle;

 protected:
  virtual void Click();
  virtual void DblClick();
  virtual void Cycle(int nextIndex);
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window the shell sends the callback message to.
  class CallbackWindow : public TNotifyIconWindow {
   public:
    explicit CallbackWindow(TTrayBar& tray) : tray_(tray) {}
    void Perform(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

   private:
    TTrayBar& tray_;
  };

  void HandleMouseMessage(std::uint32_t mouseMessage);
  void PrepareNotifyData();
  int NextIndex() const;
  void RestartCycleTimer();

  QWidget* ownerForm_ = nullptr;
  CallbackWindow window_{*this};
  TNotifyIconDataA notifyData_;
  QTimer cycleTimer_;
  bool leftLatch_ = false;

  bool designPreview_ = false;
  QPointer<TImageList> iconList_;
  QMetaObject::Connection iconListGone_;
  bool cycleIcons_ = false;
  unsigned cycleInterval_ = 0;
  bool enabled_ = true;
  QString hint_;
  bool showHint_ = false;
  QIcon icon_;
  bool iconVisible_ = true;
  int iconIndex_ = 0;
  QPointer<TPopupMenu> popupMenu_;
  bool leftPopup_ = false;
  bool startMinimized_ = false;
  bool minimizeToTray_ = false;
};

}  // namespace ui
