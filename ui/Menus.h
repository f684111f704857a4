// Popup menus and their items.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include "ui/ActnList.h"
#include "ui/Controls.h"

namespace ui {

class TPopupMenu;

// One entry of a menu. A caption of "-" makes it a separator; the separator keeps no
// text, since Qt's styles draw a separator's text as a section title. Bound to an action, it
// shows the action's caption, hint and state and runs the action when clicked; a caption
// given to the item itself after that is its own, and stays when the action changes.
class TMenuItem : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(bool Checked READ isChecked WRITE SetChecked)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
  Q_PROPERTY(bool Default READ Default WRITE SetDefault)

 public:
  explicit TMenuItem(TPopupMenu& menu);

  QString Caption() const;
  void SetCaption(const QString& caption);
  void SetChecked(bool checked);
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  TAction* Action() const { return actionLink_.Action(); }
  void SetAction(TAction* action);

  // `OnClick` when assigned, else the bound action.
  void Click();

  TNotifyEvent OnClick;

 private:
  TPopupMenu& menu_;
  void ShowCaption(const QString& caption);

  TActionLink actionLink_;
  bool default_ = false;
  bool ownCaption_ = false;
};

class TPopupMenu : public QMenu {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)

 public:
  explicit TPopupMenu(QWidget* parent = nullptr);

  int Count() const;
  TMenuItem* Items(int index) const;

  bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool autoPopup) { autoPopup_ = autoPopup; }
  // The component that opened the menu last.
  QObject* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(QObject* component) { popupComponent_ = component; }

  void Popup(const QPoint& globalPosition);

 private:
  friend class TMenuItem;
  // The bold entry Qt shows is the first item flagged `Default`.
  void UpdateDefaultAction();

  bool autoPopup_ = true;
  QPointer<QObject> popupComponent_;
};

}  // namespace ui
