#include "ui/Drawing.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace ui {

void DrawGradient(QPainter& painter, const QRect& rect, TColor begin, TColor end, bool vertical) {
  const int length = vertical ? rect.height() : rect.width();
  if (length <= 0)
    return;
  const TColor from = ColorToRGB(begin);
  const TColor to = ColorToRGB(end);
  const int r0 = GetRValue(from), g0 = GetGValue(from), b0 = GetBValue(from);
  const int dr = GetRValue(to) - r0, dg = GetGValue(to) - g0, db = GetBValue(to) - b0;
  const int steps = std::max({std::abs(dr), std::abs(dg), std::abs(db)}) + 1;
  const int band = length / steps + 1;

  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  for (int k = 0; k < steps; ++k) {
    // 64-bit products: k * band reaches about the length, times a channel difference of
    // up to 255, which a very long rectangle could push past 32 bits.
    const auto offset = std::int64_t(k) * band;
    const QColor color(r0 + int(offset * dr / length), g0 + int(offset * dg / length),
                       b0 + int(offset * db / length));
    const QRect slice = vertical
                            ? QRect(rect.left(), rect.top() + int(offset), rect.width(), band)
                            : QRect(rect.left() + int(offset), rect.top(), band, rect.height());
    painter.fillRect(slice, color);
  }
  painter.restore();
}

void DrawParentBackground(QWidget* control, QPainter& painter) {
  QWidget* parent = control->parentWidget();
  if (parent == nullptr || control->width() <= 0 || control->height() <= 0)
    return;
  // The parent paints into an image of the control's size, as if the control were a hole
  // in it: its background and its own painting over the control's rectangle, clipped to
  // the parent's client area, but none of its children (this control among them).
  // At the density the painter draws at, so the background is as sharp as the rest.
  const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  QImage behind(control->size() * ratio, QImage::Format_ARGB32_Premultiplied);
  behind.setDevicePixelRatio(ratio);
  behind.fill(Qt::transparent);
  const QRegion source = QRegion(control->geometry()) & QRegion(parent->rect());
  parent->render(&behind, source.boundingRect().topLeft() - control->pos(), source,
                 QWidget::DrawWindowBackground);
  painter.drawImage(0, 0, behind);
}

void DrawFrame3D(QPainter& painter, QRect& rect, TColor top, TColor bottom, int width) {
  const QColor topColor = ToQColor(top);
  const QColor bottomColor = ToQColor(bottom);
  for (int i = 0; i < width; ++i) {
    // Inclusive corners of the rectangle shrunk by one pixel at the right and bottom.
    const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    if (r >= l && b >= t) {
      painter.fillRect(QRect(l, t, 1, b - t), topColor);
      painter.fillRect(QRect(l, t, r - l, 1), topColor);
      painter.fillRect(QRect(r, t, 1, b - t + 1), bottomColor);
      painter.fillRect(QRect(l, b, r - l + 1, 1), bottomColor);
    }
    rect.adjust(1, 1, -1, -1);
  }
}

}  // namespace ui
