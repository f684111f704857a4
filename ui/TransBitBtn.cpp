/*
 * Implements a self-painted push button that keeps its own state in `state_` (up, down, exclusive,
 * disabled) and moves between those states on mouse, Space key and mnemonic shortcut events.
 * Buttons under the same parent with the same non-zero group index act as one exclusive group: a
 * button going down tells its siblings through ButtonPressed, and they raise themselves. One
 * static timer, shared by all buttons, tracks which single button has the hover look. A bound
 * action supplies caption, hint, state and possibly a glyph through FollowAction. Each paint
 * renders background, frame, glyph cell and caption into an off-screen image, then copies it to
 * the widget.
 */
#include "ui/TransBitBtn.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <memory>

#include "ui/ActnList.h"
#include "ui/Drawing.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"

namespace ui {

namespace {

// One hover timer serves every button: only the button under the pointer needs it, and
// it notices when the pointer has left without a leave event (a window covering the
// button, the pointer jumping across the screen).
struct HoverShared {
  // Exists only while at least one button does: the first constructor creates it and the last
  // destructor destroys it, counted by `instances`.
  std::unique_ptr<QTimer> timer;
  // The button that holds the hover look, or null when none does.
  TTransBitBtn* button = nullptr;
  int instances = 0;
};

// A function-local static, built on the first call.
HoverShared& Hover() {
  static HoverShared shared;
  return shared;
}

}  // namespace

TTransBitBtn::TTransBitBtn(QWidget* parent) : QWidget(parent) {
  resize(25, 25);
  // Out of the Tab order (TabStop is off until the window code turns it on), but a press
  // gives it the focus: that shows the focus look and lets Space click it.
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  HoverShared& hover = Hover();
  // Only the first button creates the timer. Every 100 ms the timer checks that the hover button
  // is still the topmost widget under the pointer, and removes the look when it is not.
  if (hover.instances++ == 0) {
    hover.timer = std::make_unique<QTimer>();
    hover.timer->setInterval(100);
    QObject::connect(hover.timer.get(), &QTimer::timeout, [] {
      TTransBitBtn* button = Hover().button;
      if (button != nullptr && !button->IsUnderPointer())
        button->LoseHover();
    });
  }
}

// A button that is destroyed while it holds the hover look must stop the timer and clear the
// pointer, or the next tick would call into a destroyed widget.
TTransBitBtn::~TTransBitBtn() {
  HoverShared& hover = Hover();
  if (hover.button == this) {
    hover.timer->stop();
    hover.button = nullptr;
  }
  if (--hover.instances == 0)
    hover.timer.reset();
}

TTransBitBtn* TTransBitBtn::HoverButton() {
  return Hover().button;
}

// The old mnemonic shortcut is released before the new one is grabbed; for example "&Save" grabs
// the mnemonic of S, while "Save" grabs nothing and leaves `shortcutId_` at 0.
void TTransBitBtn::SetCaption(const QString& caption) {
  caption_ = caption;
  if (shortcutId_ != 0)
    releaseShortcut(shortcutId_);
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
  shortcutId_ = mnemonic.isEmpty() ? 0 : grabShortcut(mnemonic);
  update();
}

void TTransBitBtn::SetTransparentMode(TTransparentMode mode) {
  transparentMode_ = mode;
  update();
}

void TTransBitBtn::SetDefault(bool isDefault) {
  default_ = isDefault;
  update();
}

// UpdateExclusive makes same-group siblings copy this value in ButtonPressed, so the whole group
// shares one AllowAllUp.
void TTransBitBtn::SetAllowAllUp(bool allowAllUp) {
  if (allowAllUp == allowAllUp_)
    return;
  allowAllUp_ = allowAllUp;
  UpdateExclusive();
}

// Joining a group runs UpdateExclusive: siblings take this button's AllowAllUp and, if this button
// is down, any down sibling in the new group is raised.
void TTransBitBtn::SetGroupIndex(int groupIndex) {
  if (groupIndex == groupIndex_)
    return;
  groupIndex_ = groupIndex;
  UpdateExclusive();
}

// Outside a group the request is always turned into false, so `down_` stays false. A down button
// stays down unless AllowAllUp is on, so with AllowAllUp off only another button of the group
// going down can raise it.
void TTransBitBtn::SetDown(bool down) {
  if (groupIndex_ == 0)
    down = false;
  if (down == down_ || (down_ && !allowAllUp_))
    return;
  down_ = down;
  if (down) {
    if (state_ == bsUp)
      update();
    state_ = bsExclusive;
    UpdateExclusive();
  } else {
    state_ = bsUp;
    repaint();
  }
}

// Only direct children of the same parent form a group; buttons under other parents with the same
// index are never touched.
void TTransBitBtn::UpdateExclusive() {
  if (groupIndex_ == 0 || parentWidget() == nullptr)
    return;
  for (auto* sibling :
       parentWidget()->findChildren<TTransBitBtn*>(QString(), Qt::FindDirectChildrenOnly)) {
    sibling->ButtonPressed(groupIndex_, *this);
  }
}

// For example, if buttons A and B share group 3 and B is down, A going down makes B raise itself
// here. B also copies A's AllowAllUp even when A is not down.
void TTransBitBtn::ButtonPressed(int groupIndex, TTransBitBtn& sender) {
  if (groupIndex != groupIndex_ || &sender == this)
    return;
  if (sender.down_ && down_) {
    down_ = false;
    state_ = bsUp;
    update();
  }
  allowAllUp_ = sender.allowAllUp_;
}

// While ParentColor is on, the parent's "Color" property is used if the parent has one; otherwise
// `color_` is used.
TColor TTransBitBtn::Color() const {
  if (parentColor_ && parentWidget() != nullptr) {
    const QVariant inherited = parentWidget()->property("Color");
    if (inherited.isValid())
      return inherited.toInt();
  }
  return color_;
}

void TTransBitBtn::SetColor(TColor color) {
  color_ = color;
  parentColor_ = false;
  UpdateAdvColors();
  update();
}

void TTransBitBtn::SetParentColor(bool parentColor) {
  parentColor_ = parentColor;
  UpdateAdvColors();
  update();
}

void TTransBitBtn::SetColorFocused(TColor color) {
  colorFocused_ = color;
  update();
}

void TTransBitBtn::SetColorDown(TColor color) {
  colorDown_ = color;
  update();
}

void TTransBitBtn::SetColorBorder(TColor color) {
  colorBorder_ = color;
  update();
}

void TTransBitBtn::SetColorHighLight(TColor color) {
  colorHighLight_ = color;
  update();
}

void TTransBitBtn::SetColorShadow(TColor color) {
  colorShadow_ = color;
  update();
}

void TTransBitBtn::SetAdvColorFocused(int percent) {
  advColorFocused_ = std::clamp(percent, 0, 100);
  UpdateAdvColors();
  update();
}

void TTransBitBtn::SetAdvColorDown(int percent) {
  advColorDown_ = std::clamp(percent, 0, 100);
  UpdateAdvColors();
  update();
}

void TTransBitBtn::SetAdvColorBorder(int percent) {
  advColorBorder_ = std::clamp(percent, 0, 100);
  UpdateAdvColors();
  update();
}

// Turning the derived colours on or off turns ParentColor on or off with them, so the derived
// shades start from the parent's face.
void TTransBitBtn::SetUseAdvColors(bool use) {
  if (use == useAdvColors_)
    return;
  useAdvColors_ = use;
  parentColor_ = use;
  UpdateAdvColors();
  update();
}

// The focused, down and border colours are recomputed from the current face, each with its own
// percentage; the focused colour is adjusted toward Lighter, and down and border toward Darker.
void TTransBitBtn::UpdateAdvColors() {
  if (!useAdvColors_)
    return;
  const TColor face = Color();
  colorFocused_ = AdjustLightness(face, colorFocused_, advColorFocused_, TLightness::Lighter);
  colorDown_ = AdjustLightness(face, colorDown_, advColorDown_, TLightness::Darker);
  colorBorder_ = AdjustLightness(face, colorBorder_, advColorBorder_, TLightness::Darker);
}

// For example, a 64×16 strip gives 4 cells and an 80×16 strip gives 5, which falls back to 1. A
// 40×16 strip is not an exact multiple and leaves NumGlyphs as it was.
void TTransBitBtn::SetGlyph(const QImage& glyph) {
  glyph_ = glyph.copy();
  glyphFromAction_ = false;
  if (!glyph_.isNull() && glyph_.height() > 0 && glyph_.width() % glyph_.height() == 0) {
    const int cells = glyph_.width() / glyph_.height();
    numGlyphs_ = cells > 4 ? 1 : cells;
  }
  update();
}

// SetGlyph may overwrite this count, so set it after the glyph when the strip's shape alone cannot
// give it.
void TTransBitBtn::SetNumGlyphs(int count) {
  numGlyphs_ = std::clamp(count, 1, 4);
  update();
}

void TTransBitBtn::SetLayout(TButtonLayout layout) {
  layout_ = layout;
  update();
}

// Values below -1 are ignored and the old margin is kept.
void TTransBitBtn::SetMargin(int margin) {
  if (margin < -1)
    return;
  margin_ = margin;
  update();
}

void TTransBitBtn::SetSpacing(int spacing) {
  spacing_ = spacing;
  update();
}

void TTransBitBtn::SetAction(TAction* action) {
  actionLink_.Bind(action, *this, [this](TAction& bound) { FollowAction(bound); });
}

void TTransBitBtn::FollowAction(TAction& action) {
  SetCaption(action.text());
  setToolTip(action.toolTip());
  setEnabled(action.isEnabled());
  setVisible(action.isVisible());
  const TImageList* images = action.ActionList().Images();
  // The action's image is taken only when the button has no glyph, or its glyph came from an
  // action, and the image index lies within the list.
  if ((glyph_.isNull() || glyphFromAction_) && images != nullptr && action.ImageIndex() >= 0 &&
      action.ImageIndex() < images->Count()) {
    // Fuchsia is the strip's see-through colour: the image's own transparent parts
    // turn into it and are left out when the glyph is drawn.
    // At the image's own density, so a glyph drawn for a dense screen stays sharp.
    const qreal ratio = images->GetBitmap(action.ImageIndex()).devicePixelRatio();
    QImage glyph(QSize(images->Width(), images->Height()) * ratio, QImage::Format_RGB32);
    glyph.setDevicePixelRatio(ratio);
    glyph.fill(ToQColor(clFuchsia));
    QPainter painter(&glyph);
    images->Draw(painter, 0, 0, action.ImageIndex());
    painter.end();
    // SetGlyph clears `glyphFromAction_`, so the flag is set again afterwards. A later change of
    // the action may then replace this glyph, but never one set by the program.
    SetGlyph(glyph);
    glyphFromAction_ = true;
  }
}

// The modal result is set on the form first, so it is already set when OnClick or the action runs.
void TTransBitBtn::Click() {
  if (auto* form = qobject_cast<TForm*>(window()); form != nullptr && parentWidget() != nullptr) {
    form->SetModalResult(modalResult_);
  }
  actionLink_.Click(this, OnClick);
}

// True only when this widget is the topmost widget at the pointer, so a covering window or a child
// widget counts as outside.
bool TTransBitBtn::IsUnderPointer() const {
  return QApplication::widgetAt(QCursor::pos()) == this;
}

// The bottom edge counts as inside, the right edge does not: a release exactly on the
// last row still clicks.
bool TTransBitBtn::Inside(const QPoint& at) const {
  return at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() <= height();
}

// The previous hover button is asked to drop its look before this one takes it. When no
// application window is active, the button returns without taking the look.
void TTransBitBtn::TakeHover() {
  HoverShared& hover = Hover();
  if (hover.button == this || !IsUnderPointer())
    return;
  if (hover.button != nullptr)
    hover.button->LoseHover();
  if (QApplication::activeWindow() == nullptr)
    return;
  hover.timer->stop();
  hover.button = this;
  hover.timer->start();
  if (isEnabled())
    mouseInControl_ = true;
  update();
}

// Has no effect while the button is disabled, not hovered, or being dragged: a press that wanders
// off the button keeps the look until the release.
void TTransBitBtn::LoseHover() {
  if (!isEnabled() || !mouseInControl_ || dragging_)
    return;
  mouseInControl_ = false;
  HoverShared& hover = Hover();
  if (hover.button == this) {
    hover.timer->stop();
    hover.button = nullptr;
  }
  update();
}

// OnMouseDown fires for any button, even on a disabled button. Only an enabled left press starts a
// drag, and a button that is already down keeps bsExclusive.
void TTransBitBtn::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseDown)
    OnMouseDown(this, ButtonOf(*event), ShiftOf(*event), at.x(), at.y());
  if (event->button() != Qt::LeftButton || !isEnabled())
    return;
  if (!down_)
    state_ = bsDown;
  dragging_ = true;
  setFocus(Qt::MouseFocusReason);
  update();
}

// While dragging, an up button switches between bsDown inside and bsUp outside; a down button
// stays bsExclusive either way. It repaints only when the state changes.
void TTransBitBtn::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseMove)
    OnMouseMove(this, ShiftOf(*event), at.x(), at.y());
  TakeHover();
  if (!dragging_)
    return;
  const TButtonState next =
      Inside(at) ? (down_ ? bsExclusive : bsDown) : (down_ ? bsExclusive : bsUp);
  if (next != state_) {
    state_ = next;
    update();
  }
}

// Only a left release that ends a drag counts. A release inside clicks, and a release outside only
// drops the hover look.
void TTransBitBtn::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (OnMouseUp)
    OnMouseUp(this, ButtonOf(*event), ShiftOf(*event), at.x(), at.y());
  if (event->button() != Qt::LeftButton || !dragging_)
    return;
  dragging_ = false;
  const bool inside = Inside(at);
  // Ungrouped buttons spring back up.
  if (groupIndex_ == 0) {
    state_ = bsUp;
    mouseInControl_ = false;
    if (inside)
      update();
  } else if (inside) {
    SetDown(!down_);
    if (down_)
      repaint();
  } else {
    if (down_)
      state_ = bsExclusive;
    update();
  }
  if (inside) {
    Click();
  } else {
    LoseHover();
  }
  // The hover look is rebuilt from where the pointer is now, whatever the branches above set.
  mouseInControl_ = isEnabled() && IsUnderPointer();
  update();
}

// A double click is a second press; the button takes no click events of its own, so only
// a button that is down hears of the double click.
void TTransBitBtn::mouseDoubleClickEvent(QMouseEvent* event) {
  // Running the press handler again starts a new drag, so the following release clicks a second
  // time.
  mousePressEvent(event);
  if (down_ && OnDblClick)
    OnDblClick(this);
}

// Auto-repeats are passed on, so holding Space clicks once. A grouped button goes down through
// SetDown; an ungrouped one only looks pressed.
void TTransBitBtn::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->isAutoRepeat())
    return QWidget::keyPressEvent(event);
  if (groupIndex_ != 0) {
    SetDown(true);
  } else {
    state_ = bsDown;
  }
  update();
}

// SetDown(false) leaves a grouped button down unless AllowAllUp is on, so Space in a group acts
// like pressing that button. The click fires on every non-repeated Space release.
void TTransBitBtn::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
    return QWidget::keyReleaseEvent(event);
  }
  if (groupIndex_ != 0) {
    SetDown(false);
  } else {
    state_ = bsUp;
  }
  update();
  Click();
}

// Focus gives an enabled button the same look as the pointer over it; losing focus removes it
// through LoseHover.
void TTransBitBtn::focusInEvent(QFocusEvent* event) {
  if (isEnabled()) {
    mouseInControl_ = true;
    update();
  }
  QWidget::focusInEvent(event);
}

void TTransBitBtn::focusOutEvent(QFocusEvent* event) {
  LoseHover();
  QWidget::focusOutEvent(event);
}

// Only the handlers fire here. The hover look is taken on mouse moves through TakeHover and
// dropped by LoseHover or the timer.
void TTransBitBtn::enterEvent(QEnterEvent* event) {
  if (OnMouseEnter)
    OnMouseEnter(this);
  QWidget::enterEvent(event);
}

void TTransBitBtn::leaveEvent(QEvent* event) {
  if (OnMouseLeave)
    OnMouseLeave(this);
  QWidget::leaveEvent(event);
}

void TTransBitBtn::moveEvent(QMoveEvent* event) {
  // What shows through changes with the position.
  if (transparentMode_ != tmNone)
    update();
  QWidget::moveEvent(event);
}

// Disabling forces bsDisabled and stops the shared timer if this button holds it. The state after
// re-enabling is restored in paintEvent.
void TTransBitBtn::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    if (!isEnabled()) {
      mouseInControl_ = false;
      state_ = bsDisabled;
      if (Hover().button == this)
        Hover().timer->stop();
    }
    mouseInControl_ = isEnabled() && IsUnderPointer();
    update();
  } else if (event->type() == QEvent::FontChange) {
    update();
  }
  QWidget::changeEvent(event);
}

// The shortcut grabbed for the caption's mnemonic acts like a click, and first puts a grouped
// button down. A disabled button lets Qt handle the event.
bool TTransBitBtn::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut && isEnabled()) {
    if (groupIndex_ != 0)
      SetDown(true);
    Click();
    return true;
  }
  return QWidget::event(event);
}

// For example, in a 4-cell 64×16 strip, bsExclusive takes cell 3 at x 48. With 2 cells, bsDown and
// bsExclusive both reuse the up cell. A single-cell glyph is greyed for bsDisabled, and
// `transparent` becomes the bottom-left pixel of the greyed image.
QImage TTransBitBtn::GlyphCell(TButtonState state, TColor& transparent) const {
  const int w = glyph_.width() / numGlyphs_, h = glyph_.height();
  if (numGlyphs_ == 1) {
    if (state != bsDisabled)
      return glyph_;
    QImage disabled = CreateDisabledGlyph(glyph_, transparent);
    transparent = FromQColor(QColor(disabled.pixel(0, disabled.height() - 1)));
    return disabled;
  }
  int cell = 0;
  switch (state) {
    case bsUp:
      cell = 0;
      break;
    case bsDisabled:
      cell = 1;
      break;
    case bsDown:
      cell = numGlyphs_ == 2 ? 0 : 2;
      break;
    case bsExclusive:
      cell = numGlyphs_ == 2 ? 0 : numGlyphs_ == 3 ? 2 : 3;
      break;
  }
  return glyph_.copy(cell * w, 0, w, h);
}

void TTransBitBtn::paintEvent(QPaintEvent*) {
  // Everything goes to an off-screen image first, so the button never flickers between
  // its parent's background and its face. It has the screen's density: on a dense screen
  // the glyph's extra pixels and the caption's finer glyphs reach it.
  const qreal ratio = devicePixelRatioF();
  QImage offscreen(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  offscreen.setDevicePixelRatio(ratio);
  offscreen.fill(Qt::transparent);
  QPainter painter(&offscreen);
  // The bottom-left pixel of the glyph is taken as its see-through colour and left out when the
  // glyph is drawn.
  TColor transparent =
      glyph_.isNull() ? clFuchsia : FromQColor(QColor(glyph_.pixel(0, glyph_.height() - 1)));
  painter.setFont(font());

  // A pressed look shifts the glyph and caption one pixel right and down.
  const QPoint offset = state_ == bsDown || state_ == bsExclusive ? QPoint(1, 1) : QPoint(0, 0);
  // In device-independent pixels: a glyph may carry a device pixel ratio.
  const QSize glyphSize = glyph_.isNull()
                              ? QSize(0, 0)
                              : QSize(glyph_.deviceIndependentSize().toSize().width() / numGlyphs_,
                                      glyph_.deviceIndependentSize().toSize().height());
  const QSize textSize =
      caption_.isEmpty()
          ? QSize(0, 0)
          : QFontMetrics(font()).size(Qt::TextSingleLine | Qt::TextShowMnemonic, caption_);
  const TButtonLayoutResult placed =
      CalcButtonLayout(rect(), offset, glyphSize, textSize, layout_, margin_, spacing_);

  // This must run before the background and frame are chosen. A re-enabled button returns to
  // bsExclusive if it is down in a group, and to bsUp otherwise.
  if (isEnabled() && state_ == bsDisabled) {
    state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
  } else if (!isEnabled()) {
    state_ = bsDisabled;
    dragging_ = false;
  }

  // A transparent button shows its parent's background: tmAlways always does, and tmNotFocused
  // does only without the hover look. Any other case fills the rectangle with the face colour for
  // its state.
  if (transparentMode_ == tmAlways || (transparentMode_ == tmNotFocused && !mouseInControl_)) {
    DrawParentBackground(this, painter);
  } else {
    TColor face = Color();
    if (state_ == bsUp)
      face = mouseInControl_ ? colorFocused_ : Color();
    if (state_ == bsDown)
      face = colorDown_;
    if (state_ == bsExclusive)
      face = mouseInControl_ ? colorFocused_ : colorDown_;
    painter.fillRect(rect(), ToQColor(face));
  }

  // A button at rest and not default gets a frame only in tmNone, so a transparent button at rest
  // shows no border. The default button gets a 2-pixel border.
  QRect frame = rect();
  if (state_ == bsDisabled) {
    if (transparentMode_ == tmNone)
      DrawFrame3D(painter, frame, colorBorder_, colorBorder_, 1);
  } else if (state_ == bsDown || state_ == bsExclusive) {
    DrawFrame3D(painter, frame, colorShadow_, colorHighLight_, 1);
  } else if (mouseInControl_) {
    DrawFrame3D(painter, frame, colorHighLight_, colorShadow_, 1);
  } else if (default_) {
    DrawFrame3D(painter, frame, colorBorder_, colorBorder_, 2);
  } else if (transparentMode_ == tmNone) {
    DrawFrame3D(painter, frame, colorBorder_, colorBorder_, 1);
  }

  if (!glyph_.isNull()) {
    const QImage cell = GlyphCell(state_, transparent);
    painter.drawImage(placed.glyphPos, WithoutColor(cell, transparent));
  }

  if (!caption_.isEmpty()) {
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // A disabled caption is drawn twice: a highlight copy one pixel down and right, then the
    // shadow colour over it.
    if (state_ == bsDisabled) {
      painter.setPen(ToQColor(clBtnHighlight));
      painter.drawText(placed.textBounds.translated(1, 1), flags, caption_);
      painter.setPen(ToQColor(clBtnShadow));
    } else {
      painter.setPen(palette().color(foregroundRole()));
    }
    painter.drawText(placed.textBounds, flags, caption_);
  }
  painter.end();
  QPainter(this).drawImage(0, 0, offscreen);
}

}  // namespace ui
