/*
 * A panel that paints itself entirely. The background is a plain colour, a horizontal or vertical
 * gradient, or a picture centred, stretched or tiled; a transparent panel shows its parent's
 * picture instead. Over it come the outer bevel, a border in the panel's colour and the inner
 * bevel, each drawn inside the last, and then a single-line caption centred vertically in what
 * they leave. Each setter stores its value and schedules a repaint. The gradient colour setters
 * repaint only while a gradient mode is active, since no other mode uses those colours.
 */
#include "ui/GradientPanel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/Drawing.h"

namespace ui {

TGradientPanel::TGradientPanel(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted here, by the background step or the parent's picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradientPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TGradientPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  update();
}

void TGradientPanel::SetColor(TColor color) {
  color_ = color;
  update();
}

void TGradientPanel::SetBevelInner(TBevelCut bevel) {
  bevelInner_ = bevel;
  update();
}

void TGradientPanel::SetBevelOuter(TBevelCut bevel) {
  bevelOuter_ = bevel;
  update();
}

void TGradientPanel::SetBevelWidth(int width) {
  // A bevel is at least one pixel wide, while a border width of 0 draws no border frame.
  bevelWidth_ = width < 1 ? 1 : width;
  update();
}

void TGradientPanel::SetBorderWidth(int width) {
  borderWidth_ = width < 0 ? 0 : width;
  update();
}

void TGradientPanel::SetBackground(const QImage& background) {
  // A deep copy, so the panel holds pixel data of its own rather than sharing the caller's.
  background_ = background.copy();
  update();
}

void TGradientPanel::SetBackgroundMode(TBackgroundMode mode) {
  if (mode == backgroundMode_)
    return;
  backgroundMode_ = mode;
  update();
}

bool TGradientPanel::IsGradient() const {
  return backgroundMode_ == bkmGradientHorz || backgroundMode_ == bkmGradientVert;
}

void TGradientPanel::SetGradientBeginColor(TColor color) {
  if (color == gradientBeginColor_)
    return;
  gradientBeginColor_ = color;
  if (IsGradient())
    update();
}

void TGradientPanel::SetGradientEndColor(TColor color) {
  if (color == gradientEndColor_)
    return;
  gradientEndColor_ = color;
  if (IsGradient())
    update();
}

void TGradientPanel::SetTransparent(bool transparent) {
  if (transparent == transparent_)
    return;
  transparent_ = transparent;
  update();
}

void TGradientPanel::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (transparent_) {
    // The parent's picture replaces the background step entirely; frames and caption are still
    // drawn over it.
    DrawParentBackground(this, painter);
  } else {
    PaintBackground(painter, event->rect());
  }
  PaintFrameAndCaption(painter);
}

void TGradientPanel::PaintBackground(QPainter& painter, QRect rect) {
  rect.adjust(0, 0, 1, 1);
  const bool bitmapMode =
      backgroundMode_ == bkmCenter || backgroundMode_ == bkmStretch || backgroundMode_ == bkmTile;
  // A picture mode without a picture falls back to the plain colour, as does bkmNone.
  if (backgroundMode_ == bkmNone ||
      (bitmapMode && (background_.width() == 0 || background_.height() == 0))) {
    painter.fillRect(rect, ToQColor(color_));
    return;
  }

  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  // Gradient and picture positions follow the whole client area, so a partial repaint
  // draws exactly the pixels a full one would.
  const QRect client(0, 0, width(), height());
  switch (backgroundMode_) {
    case bkmGradientHorz:
      DrawGradient(painter, client, gradientBeginColor_, gradientEndColor_, false);
      break;
    case bkmGradientVert:
      DrawGradient(painter, client, gradientBeginColor_, gradientEndColor_, true);
      break;
    case bkmCenter:
      painter.fillRect(rect, ToQColor(color_));
      // Centred on the whole client area, e.g. a 50-pixel-wide picture in a 200-pixel panel lands
      // at x = 75; a picture larger than the panel gets a negative offset and is cut on both
      // sides.
      painter.drawImage((width() - background_.width()) / 2, (height() - background_.height()) / 2,
                        background_);
      break;
    case bkmStretch:
      painter.drawImage(client, background_);
      break;
    case bkmTile: {
      const int w = background_.width(), h = background_.height();
      const int right = rect.left() + rect.width(), bottom = rect.top() + rect.height();
      // Runs from the tile holding the repaint rectangle's left edge to one past its right edge,
      // e.g. w = 32, left 40 and right 100 give i = 1..4, tiles at x = 32 to 128, with the clip
      // cutting off the excess.
      for (int i = rect.left() / w; i <= (right + w - 1) / w; ++i) {
        for (int j = rect.top() / h; j <= (bottom + h - 1) / h; ++j) {
          painter.drawImage(i * w, j * h, background_);
        }
      }
      break;
    }
    case bkmNone:
      break;
  }
  painter.restore();
}

void TGradientPanel::PaintFrameAndCaption(QPainter& painter) {
  QRect rect = this->rect();
  const auto drawBevel = [&](TBevelCut bevel) {
    if (bevel == bvNone)
      return;
    const bool lowered = bevel == bvLowered;
    // Lowered puts the shadow on the top-left and the highlight on the bottom-right; raised swaps
    // them.
    DrawFrame3D(painter, rect, lowered ? clBtnShadow : clBtnHighlight,
                lowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  };
  drawBevel(bevelOuter_);
  // Each DrawFrame3D shrinks rect by its width, so the three frames nest and the caption gets what
  // is left inside the inner bevel.
  DrawFrame3D(painter, rect, color_, color_, borderWidth_);
  drawBevel(bevelInner_);

  if (caption_.isEmpty())
    return;
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const int lineHeight = QFontMetrics(font()).height();
  // The line box is centred vertically in the remaining rectangle, e.g. a height of 30 and a line
  // height of 16 put its top 7 pixels down.
  const QRect line(rect.left(), rect.top() + (rect.height() - lineHeight) / 2, rect.width(),
                   lineHeight);
  const Qt::Alignment horizontal = alignment_ == taLeftJustify    ? Qt::AlignLeft
                                   : alignment_ == taRightJustify ? Qt::AlignRight
                                                                  : Qt::AlignHCenter;
  painter.drawText(
      line, int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextExpandTabs, caption_);
}

void TGradientPanel::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) {
    const QPoint at = event->position().toPoint();
    OnMouseDown(this, ButtonOf(*event), ShiftOf(*event), at.x(), at.y());
  }
  QWidget::mousePressEvent(event);
}

}  // namespace ui
