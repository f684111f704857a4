/*
 * Draws the tray, status and glyph pictures as vector shapes on a 16-unit grid, scaled onto a
 * transparent square canvas of size times ratio device pixels. Each public function makes a
 * canvas, scales the painter, paints a badge or paths and ends the painter before the ratio is
 * attached. Glyphs are also cut down to fully opaque or fully transparent pixels first.
 */
#include "ui/Artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QColor kOutline(0x1d, 0x2b, 0x36);
const QColor kRim(0xf4, 0xf8, 0xfb);
const QColor kOff(0x8a, 0x96, 0xa3);
const QColor kBusy(0xf0, 0xa2, 0x2e);
const QColor kOn(0x2f, 0xb3, 0x7a);
const QColor kStop(0xd9, 0x4b, 0x4b);

// The image in device pixels; the ratio is set once it is drawn, so drawing works in
// device pixels throughout.
QImage Canvas(int size, qreal ratio) {
  // A ratio below 1 counts as 1 and the side is at least one pixel: size 16 at ratio 1.5 gives 24
  // pixels, size 0 still gives 1.
  const int pixels = std::max(1, qRound(size * std::max(ratio, 1.0)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Drawing happens on a 16-unit grid scaled to the image's pixels.
void Prepare(QPainter& painter, const QImage& image) {
  painter.setRenderHint(QPainter::Antialiasing);
  // A 32-pixel image draws each grid unit as 2 pixels.
  painter.scale(image.width() / 16.0, image.height() / 16.0);
}

QImage ForScreen(QImage image, qreal ratio) {
  image.setDevicePixelRatio(std::max(ratio, 1.0));
  return image;
}

void Badge(QPainter& painter, const QColor& fill) {
  painter.setPen(QPen(kOutline, 1.0));
  painter.setBrush(fill);
  // The half-unit offsets put the 1-unit pens on pixel centres at 16 pixels; the rim sits one unit
  // inside the outline.
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 4, 4);
  painter.setPen(QPen(kRim, 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
}

// The line: a dot at the bottom left and signal arcs reaching up to the right; `arcs`
// of them are drawn, `broken` crosses the line out.
void Signal(QPainter& painter, int arcs, bool broken) {
  painter.setBrush(kRim);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(4.5, 11.5), 1.6, 1.6);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kRim, 1.6, Qt::SolidLine, Qt::RoundCap));
  for (int i = 1; i <= arcs; ++i) {
    // Radii grow by 3.2 units, so three arcs reach 9.6 units from the dot; 0 to 90*16 is a quarter
    // turn in sixteenths of a degree, from the right side up to the top.
    const double r = 3.2 * i;
    painter.drawArc(QRectF(4.5 - r, 11.5 - r, 2 * r, 2 * r), 0, 90 * 16);
  }
  if (broken) {
    painter.setPen(QPen(kOutline, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 4), QPointF(12.5, 7.5));
    painter.drawLine(QPointF(12.5, 4), QPointF(9, 7.5));
  }
}

// Hard edges: every pixel is either fully there or fully gone.
QImage Crisp(QImage image) {
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Alpha 128 or more becomes fully opaque with its colour kept, anything lower becomes
      // transparent black; converting to non-premultiplied ARGB32 first keeps the colour channels
      // right when alpha is forced up.
      line[x] = qAlpha(line[x]) >= 128 ? (line[x] | 0xFF000000u) : 0;
    }
  }
  return image;
}

void Stroke(QPainter& painter, const QPainterPath& path, const QColor& color) {
  painter.setBrush(Qt::NoBrush);
  // The wide dark stroke under the narrow coloured one leaves a dark border (3.2 - 1.6) / 2 = 0.8
  // units wide on each side.
  painter.setPen(QPen(kOutline, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
  painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(path);
}

}  // namespace

QImage TrayIconImage(int index, int size, qreal ratio) {
  QImage image = Canvas(size, ratio);
  QPainter painter(&image);
  Prepare(painter, image);
  // The double modulo maps any index, negative ones too, into 0..3: -1 gives ((-1 % 4) + 4) % 4 =
  // 3.
  switch (((index % kTrayIconCount) + kTrayIconCount) % kTrayIconCount) {
    case 0:
      Badge(painter, kOff);
      Signal(painter, 2, true);
      break;
    case 1:
      Badge(painter, kBusy);
      Signal(painter, 1, false);
      break;
    case 2:
      Badge(painter, kOn);
      Signal(painter, 3, false);
      break;
    default:
      Badge(painter, kBusy);
      Signal(painter, 2, false);
      break;
  }
  painter.end();
  return ForScreen(image, ratio);
}

QImage StatusImage(bool connected, int size, qreal ratio) {
  QImage image = Canvas(size, ratio);
  QPainter painter(&image);
  Prepare(painter, image);
  Badge(painter, connected ? kOn : kOff);
  Signal(painter, connected ? 3 : 2, !connected);
  painter.end();
  return ForScreen(image, ratio);
}

QImage GlyphImage(TGlyphKind kind, int size, qreal ratio) {
  QImage image = Canvas(size, ratio);
  QPainter painter(&image);
  Prepare(painter, image);
  QPainterPath path;
  switch (kind) {
    case TGlyphKind::Close:
      path.moveTo(4, 4);
      path.lineTo(12, 12);
      path.moveTo(12, 4);
      path.lineTo(4, 12);
      Stroke(painter, path, kRim);
      break;
    case TGlyphKind::Hide:
      path.moveTo(4, 11);
      path.lineTo(12, 11);
      Stroke(painter, path, kRim);
      break;
    case TGlyphKind::Connect:
    case TGlyphKind::Disconnect: {
      // A power sign: green to bring the line up, red to take it down.
      path.arcMoveTo(QRectF(3, 3.5, 10, 10), 60);
      path.arcTo(QRectF(3, 3.5, 10, 10), 60, 300);
      path.moveTo(8, 2.5);
      path.lineTo(8, 8);
      Stroke(painter, path, kind == TGlyphKind::Connect ? kOn : kStop);
      break;
    }
    case TGlyphKind::Load: {
      painter.setPen(QPen(kOutline, 1.0));
      painter.setBrush(kBusy);
      QPainterPath folder;
      folder.moveTo(1.5, 4);
      folder.lineTo(6, 4);
      folder.lineTo(7.5, 5.5);
      folder.lineTo(14.5, 5.5);
      folder.lineTo(14.5, 13.5);
      folder.lineTo(1.5, 13.5);
      folder.closeSubpath();
      painter.drawPath(folder);
      painter.setPen(QPen(kRim, 1.0));
      painter.drawLine(QPointF(2.5, 7.5), QPointF(13.5, 7.5));
      break;
    }
  }
  painter.end();
  return ForScreen(Crisp(image), ratio);
}

}  // namespace ui
