// Makes standard controls see-through (unit OrvCtrls): each listed control is redrawn
// over its parent's background with one of its colours left out. Standard controls
// paint an opaque background, which would hide the gradient panels they sit on.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "ui/Collection.h"
#include "ui/Graphics.h"

namespace ui {

class TSeeThroughEffect;

class TRedrawControl : public TCollectionItem {
  Q_OBJECT
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
  Q_PROPERTY(ui::TColor TransparentColor READ TransparentColor WRITE SetTransparentColor)

 public:
  explicit TRedrawControl(TCollection& collection);
  ~TRedrawControl() override;

  QWidget* Control() const { return control_; }
  // Takes the control over. A control listed by another item of the same collection is
  // refused with an error naming it; the item then keeps its previous control.
  void SetControl(QWidget* control);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // The colour of the control's own painting that lets the parent show through. Unless
  // set explicitly, it is the control's `Color` when the control is assigned.
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor color);

  // The name a designer would show: the control's.
  QString DisplayName() const;

 private:
  void Release();
  void Refresh();

  QPointer<QWidget> control_;
  QPointer<TSeeThroughEffect> effect_;  // owned by the control
  QMetaObject::Connection controlGone_;
  bool transparent_ = true;
  TColor transparentColor_ = clBtnFace;
  bool colorSet_ = false;
};

class TRedrawControls : public TCollection {
  Q_OBJECT

 public:
  using TCollection::TCollection;

  TRedrawControl& Add() { return AddItem<TRedrawControl>(); }
  TRedrawControl* Controls(int index) const { return static_cast<TRedrawControl*>(Items(index)); }
  // The item whose control this is, or null.
  TRedrawControl* ItemOf(const QWidget* control) const;
};

class TOrvAppearance : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(ui::TRedrawControls* RedrawControls READ RedrawControls)

 public:
  explicit TOrvAppearance(QObject* owner = nullptr);

  TRedrawControls* RedrawControls() { return &redrawControls_; }

 private:
  TRedrawControls redrawControls_;
};

}  // namespace ui
