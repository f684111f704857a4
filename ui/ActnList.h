// Actions: one command (caption, hint, image, enabled state) that buttons and menu items
// run and follow.
#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <functional>
#include "ui/Controls.h"

namespace ui {

class TImageList;
class TActionList;

class TAction : public QAction {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)
  Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
  Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)

 public:
  explicit TAction(TActionList& actionList);

  TActionList& ActionList() const { return actionList_; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);

  // Runs `OnExecute` when the action is enabled; tells whether it ran.
  bool Execute();

  TNotifyEvent OnExecute;

 private:
  TActionList& actionList_;
  int imageIndex_ = -1;
};

class TActionList : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)

 public:
  explicit TActionList(QObject* owner = nullptr);

  // The images the actions' `ImageIndex` refers to (not owned).
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);

 private:
  TImageList* images_ = nullptr;
};

// The binding of a button or menu item to its action: the follower is kept in step with
// the action, and a click runs the follower's own handler or else the action.
class TActionLink {
 public:
  // Binds `action` (null unbinds); `follow` runs now and after every change of the action.
  void Bind(TAction* action, QObject& follower, std::function<void(TAction&)> follow);
  TAction* Action() const { return action_; }
  void Click(QObject* sender, const TNotifyEvent& handler) const;

 private:
  QPointer<TAction> action_;
  QMetaObject::Connection changed_;
};

}  // namespace ui
