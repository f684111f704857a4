/*
 * Converts TColor values to and from QColor. A system colour has its flag byte set, and its low
 * byte is an index that is mapped to a role of the application's QPalette at the moment of
 * conversion, so the colour follows palette changes. WithoutColor builds a keyed copy of an image,
 * in which one RGB colour becomes fully transparent.
 */
#include "ui/Graphics.h"

#include <QApplication>
#include <QPalette>

namespace ui {

namespace {

// The palette is read on every call. Any index without a case here, including unknown ones, yields
// the Window role.
QColor PaletteColor(int index) {
  const QPalette palette = QApplication::palette();
  switch (index) {
    case 5:
      return palette.color(QPalette::Base);
    case 8:
      return palette.color(QPalette::Text);
    case 13:
      return palette.color(QPalette::Highlight);
    case 14:
      return palette.color(QPalette::HighlightedText);
    case 15:
      return palette.color(QPalette::Button);
    case 16:
      return palette.color(QPalette::Dark);
    case 17:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:
      return palette.color(QPalette::ButtonText);
    case 20:
      return palette.color(QPalette::Light);
    case 21:
      return palette.color(QPalette::Shadow);
    case 22:
      return palette.color(QPalette::Midlight);
    case 23:
      return palette.color(QPalette::ToolTipText);
    case 24:
      return palette.color(QPalette::ToolTipBase);
    default:
      return palette.color(QPalette::Window);
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if (!IsSystemColor(color))
    return color;
  // Only the low byte carries the index. For clBtnFace, 0xFF00000F & 0xFF is 15, which maps to
  // QPalette::Button.
  return FromQColor(PaletteColor(color & 0xFF));
}

QColor ToQColor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color) {
  return RGB(color.red(), color.green(), color.blue());
}

QImage WithoutColor(const QImage& image, TColor transparent) {
  // Converting to ARGB32 guarantees an alpha channel and one 32-bit QRgb per pixel, which the
  // scan-line cast below needs.
  QImage result = image.convertToFormat(QImage::Format_ARGB32);
  // Only the RGB bits are compared, so a pixel matches whatever its alpha.
  const QRgb key = ToQColor(transparent).rgb() & 0xFFFFFF;
  for (int y = 0; y < result.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == key)
        line[x] = 0;
    }
  }
  return result;
}

}  // namespace ui
