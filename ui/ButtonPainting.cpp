/*
 * Places a button's glyph and caption, builds the embossed look of a disabled glyph, and derives
 * face colours by going to hue, lightness and saturation and back. Layout works in client
 * coordinates and shifts both results at the end; the colour helpers serve AdjustLightness.
 */
#include "ui/ButtonPainting.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

TButtonLayoutResult CalcButtonLayout(const QRect& client, const QPoint& offset, const QSize& glyph,
                                     const QSize& text, TButtonLayout layout, int margin,
                                     int spacing) {
  const QSize c = client.size();
  QPoint glyphPos, textPos;
  const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
  if (horizontal) {
    // The cross axis is centred with the odd pixel going to the far side: height 21 and glyph 16
    // give (21 - 16 + 1) / 2 = 3.
    glyphPos.setY((c.height() - glyph.height() + 1) / 2);
    textPos.setY((c.height() - text.height() + 1) / 2);
  } else {
    glyphPos.setX((c.width() - glyph.width() + 1) / 2);
    textPos.setX((c.width() - text.width() + 1) / 2);
  }
  if (text.width() == 0 || glyph.width() == 0)
    spacing = 0;

  const int room = horizontal ? c.width() : c.height();
  const int glyphLength = horizontal ? glyph.width() : glyph.height();
  const int textLength = horizontal ? text.width() : text.height();
  if (margin == -1 && spacing == -1) {
    // Both -1: the free room is split in three for margin, gap and far margin: room 100, glyph 16,
    // text 50 give 34 / 3 = 11 each.
    margin = (room - (glyphLength + textLength)) / 3;
    spacing = margin;
  } else if (margin == -1) {
    // Only margin -1: the leftover is halved so the pair is centred, rounding up: room 100 with 16
    // + 4 + 50 gives (30 + 1) / 2 = 15.
    margin = (room - (glyphLength + spacing + textLength) + 1) / 2;
  } else if (spacing == -1) {
    // Only spacing -1: what remains after margin, glyph and text is halved: room 100, margin 4, 16
    // and 50 give 30 / 2 = 15.
    spacing = ((room - margin - glyphLength) - textLength) / 2;
  }

  switch (layout) {
    case blGlyphLeft:
      glyphPos.setX(margin);
      textPos.setX(glyphPos.x() + glyph.width() + spacing);
      break;
    case blGlyphRight:
      // Right and bottom layouts count the margin from the far edge and put the caption before the
      // glyph.
      glyphPos.setX(c.width() - margin - glyph.width());
      textPos.setX(glyphPos.x() - spacing - text.width());
      break;
    case blGlyphTop:
      glyphPos.setY(margin);
      textPos.setY(glyphPos.y() + glyph.height() + spacing);
      break;
    case blGlyphBottom:
      glyphPos.setY(c.height() - margin - glyph.height());
      textPos.setY(glyphPos.y() - spacing - text.height());
      break;
  }
  const QPoint shift = client.topLeft() + offset;
  return {glyphPos + shift, QRect(textPos + shift, text)};
}

QImage CreateDisabledGlyph(const QImage& image, TColor transparent) {
  // The figure as an alpha mask, so it can be painted in any colour.
  QImage figure = WithoutColor(image, transparent);
  QImage result(image.size(), QImage::Format_RGB32);
  result.setDevicePixelRatio(image.devicePixelRatio());  // the emboss is a screen pixel
  result.fill(ToQColor(clBtnFace));
  QPainter painter(&result);
  // Highlight is drawn first at (1, 1) and shadow over it in place, so only the highlight's lower
  // right edge stays visible.
  for (const auto& [color, at] :
       {std::pair{clBtnHighlight, QPoint(1, 1)}, std::pair{clBtnShadow, QPoint(0, 0)}}) {
    QImage tinted = figure;
    QPainter tint(&tinted);
    // SourceIn keeps the figure's alpha and replaces its colour with the fill.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), ToQColor(color));
    tint.end();
    painter.drawImage(at, tinted);
  }
  return result;
}

namespace {

// Hue on 0..239, saturation and lightness on 0..240, as the colour dialog scales them.
struct Hls {
  int h, l, s;
};

int RoundHalfEven(double value) {
  // nearbyint follows the default rounding mode, round half to even, so 2.5 becomes 2.
  return int(std::nearbyint(value));
}

Hls ToHls(TColor color) {
  const double r = GetRValue(color) / 255.0, g = GetGValue(color) / 255.0,
               b = GetBValue(color) / 255.0;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double l = (max + min) / 2;
  double h = 0, s = 0;
  if (max != min) {
    const double d = max - min;
    s = l <= 0.5 ? d / (max + min) : d / (2 - max - min);
    if (max == r) {
      // Hue counts sixths of a turn; adding 6 when g < b keeps a red-led hue positive before the
      // division by 6.
      h = (g - b) / d + (g < b ? 6 : 0);
    } else if (max == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h /= 6;
  }
  return {RoundHalfEven(h * 239), RoundHalfEven(l * 240), RoundHalfEven(s * 240)};
}

double HueToChannel(double p, double q, double t) {
  if (t < 0)
    t += 1;
  if (t > 1)
    t -= 1;
  if (t < 1.0 / 6)
    return p + (q - p) * 6 * t;
  if (t < 1.0 / 2)
    return q;
  if (t < 2.0 / 3)
    return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

TColor FromHls(const Hls& hls) {
  const double h = hls.h / 239.0, l = hls.l / 240.0, s = hls.s / 240.0;
  if (s == 0) {
    const int v = RoundHalfEven(l * 255);
    return RGB(v, v, v);
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  return RGB(RoundHalfEven(HueToChannel(p, q, h + 1.0 / 3) * 255),
             RoundHalfEven(HueToChannel(p, q, h) * 255),
             RoundHalfEven(HueToChannel(p, q, h - 1.0 / 3) * 255));
}

}  // namespace

TColor AdjustLightness(TColor base, TColor current, int percent, TLightness direction) {
  if (percent == 0)
    return current;
  Hls hls = ToHls(ColorToRGB(base));
  // A base at lightness 100 made darker by 20 ends at 100 + 10 - 20 = 90.
  hls.l += 10;
  hls.l = std::clamp(direction == TLightness::Darker ? hls.l - percent : hls.l + percent, 0, 240);
  return FromHls(hls);
}

}  // namespace ui
