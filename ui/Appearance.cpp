#include "ui/Appearance.h"

#include <QAbstractScrollArea>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

#include "base/Exceptions.h"
#include "ui/Drawing.h"
#include "ui/LocalText.h"
#include "ui/UiTexts.h"

namespace ui {

namespace {

// The part of the control's picture that its child controls paint, in its coordinates.
// A scroll area's viewport is the control's own surface (a list's empty area is its
// background), but what sits in the viewport is not.
QRegion ChildControlsArea(const QWidget& control) {
  const auto* scrollArea = qobject_cast<const QAbstractScrollArea*>(&control);
  const QWidget* viewport = scrollArea != nullptr ? scrollArea->viewport() : nullptr;
  QRegion area;
  const auto addChildrenOf = [&](const QWidget& surface) {
    for (const QWidget* child : surface.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child == viewport || child->isHidden() || child->isWindow())
        continue;
      area += QRect(child->mapTo(&control, QPoint(0, 0)), child->size());
    }
  };
  addChildrenOf(control);
  if (viewport != nullptr)
    addChildrenOf(*viewport);
  return area;
}

// The picture with `transparent` left out of the control's own painting only: a button
// face inside a child control (a drop-down on a page, a list's column captions) is that
// child's face, not a hole in the listed control.
QImage WithoutOwnColor(const QImage& picture, TColor transparent, const QRegion& childArea) {
  QImage result = WithoutColor(picture, transparent);
  if (!childArea.isEmpty()) {
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRegion(childArea);
    painter.drawImage(0, 0, picture);
  }
  return result;
}

}  // namespace

// Qt will not let a widget be painted into an image from inside its own paint event,
// which is where a see-through redraw belongs. A graphics effect is Qt's place for it:
// Qt paints the control (with its children) off-screen and hands the picture over, and
// the effect puts it on the screen over the parent's background with one colour left
// out of what the control itself painted. Every repaint goes through it, whatever caused it: focus,
// check, enabled state, text, hover.
class TSeeThroughEffect : public QGraphicsEffect {
 public:
  TSeeThroughEffect(QWidget& control, TColor transparentColor)
      : control_(control), transparentColor_(transparentColor) {}

  void SetTransparentColor(TColor color) {
    transparentColor_ = color;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    // Drawing the parent's background cannot come back here (the parent paints without
    // its children), but a guard keeps it that way whatever the parent does.
    if (redrawing_ || control_.parentWidget() == nullptr)
      return drawSource(painter);
    redrawing_ = true;
    QPoint offset;
    const QImage own =
        sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad).toImage();
    painter->save();
    painter->translate(offset);
    DrawParentBackground(&control_, *painter);
    painter->drawImage(0, 0, WithoutOwnColor(own, transparentColor_, ChildControlsArea(control_)));
    painter->restore();
    redrawing_ = false;
  }

 private:
  QWidget& control_;
  TColor transparentColor_;
  bool redrawing_ = false;
};

TRedrawControl::TRedrawControl(TCollection& collection) : TCollectionItem(collection) {}

TRedrawControl::~TRedrawControl() {
  Release();
}

QString TRedrawControl::DisplayName() const {
  return control_ != nullptr ? control_->objectName() : QString();
}

void TRedrawControl::Release() {
  disconnect(controlGone_);
  if (control_ != nullptr && effect_ != nullptr)
    control_->setGraphicsEffect(nullptr);
  control_ = nullptr;
}

void TRedrawControl::SetControl(QWidget* control) {
  if (control == control_)
    return;
  if (control != nullptr) {
    const auto& list = static_cast<const TRedrawControls&>(Collection());
    if (list.ItemOf(control) != nullptr) {
      throw base::EInvalidOperation(FromQString(control->objectName()) + " " +
                                    UiText(kTextHasBeenInstalled));
    }
  }
  Release();
  control_ = control;
  if (control == nullptr)
    return;
  // A control that goes away takes its item with it.
  controlGone_ =
      connect(control, &QObject::destroyed, this, [this] { Collection().Delete(Index()); });
  if (!colorSet_) {
    const QVariant color = control->property("Color");
    if (color.isValid())
      transparentColor_ = color.toInt();
  }
  Refresh();
}

void TRedrawControl::Refresh() {
  if (control_ == nullptr)
    return;
  if (!transparent_) {
    if (effect_ != nullptr)
      control_->setGraphicsEffect(nullptr);
    return;
  }
  if (effect_ == nullptr) {
    effect_ = new TSeeThroughEffect(*control_, transparentColor_);
    control_->setGraphicsEffect(effect_);  // the control owns it from here
  } else {
    effect_->SetTransparentColor(transparentColor_);
  }
}

void TRedrawControl::SetTransparent(bool transparent) {
  if (transparent == transparent_)
    return;
  transparent_ = transparent;
  Refresh();
}

void TRedrawControl::SetTransparentColor(TColor color) {
  colorSet_ = true;
  if (color == transparentColor_)
    return;
  transparentColor_ = color;
  Refresh();
}

TRedrawControl* TRedrawControls::ItemOf(const QWidget* control) const {
  for (int i = 0; i < Count(); ++i) {
    if (Controls(i)->Control() == control)
      return Controls(i);
  }
  return nullptr;
}

TOrvAppearance::TOrvAppearance(QObject* owner) : QObject(owner), redrawControls_(this) {}

}  // namespace ui
