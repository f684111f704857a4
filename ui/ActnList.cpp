/*
 * TAction runs its OnExecute handler only while enabled and emits changed() when its image index
 * moves. TActionLink subscribes a follower to those changes and sends a click to the follower's
 * own handler first, to the action otherwise.
 */
#include "ui/ActnList.h"

#include "ui/ImgList.h"

namespace ui {

TAction::TAction(TActionList& actionList) : QAction(&actionList), actionList_(actionList) {}

void TAction::SetImageIndex(int index) {
  // Returning on an equal index spares every follower a needless refresh.
  if (index == imageIndex_)
    return;
  imageIndex_ = index;
  emit changed();
}

bool TAction::Execute() {
  if (!isEnabled() || !OnExecute)
    return false;
  OnExecute(this);
  return true;
}

TActionList::TActionList(QObject* owner) : QObject(owner) {}

void TActionList::SetImages(TImageList* images) {
  images_ = images;
  if (images_ != nullptr) {
    // A destroyed image list must not be reached through a dangling reference.
    connect(images_, &QObject::destroyed, this, [this] { images_ = nullptr; });
  }
}

void TActionLink::Bind(TAction* action, QObject& follower, std::function<void(TAction&)> follow) {
  QObject::disconnect(changed_);
  action_ = action;
  if (action_ == nullptr)
    return;
  // The follower is the connection's context, so Qt drops the connection when the follower is
  // destroyed; action_ is a QPointer, so a destroyed action reads as null here.
  changed_ = QObject::connect(action_, &QAction::changed, &follower, [this, follow] {
    if (action_ != nullptr)
      follow(*action_);
  });
  follow(*action_);
}

void TActionLink::Click(QObject* sender, const TNotifyEvent& handler) const {
  if (handler) {
    handler(sender);
  } else if (action_ != nullptr) {
    action_->Execute();
  }
}

}  // namespace ui
