// Helpers for looking at rendered widgets pixel by pixel.
#pragma once

#include <QImage>
#include <QWidget>

#include "ui/Graphics.h"

namespace ui::testing {

// The widget as it paints itself, with its children.
inline QImage Render(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);
  widget.render(&image);
  return image;
}

inline TColor PixelAt(const QImage& image, int x, int y) {
  return FromQColor(QColor(image.pixel(x, y)));
}

}  // namespace ui::testing
