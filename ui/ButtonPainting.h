// The arithmetic behind a bitmap button's look: where glyph and caption go, the
// embossed image of a disabled glyph, and face colours derived by lightness.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "ui/Graphics.h"

namespace ui {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TButtonLayoutResult {
  QPoint glyphPos;
  QRect textBounds;
};

// Places a glyph of `glyph` size and a caption of `text` size in the client rectangle.
// Margin -1 centres; spacing -1 spreads evenly; divisions truncate toward zero. Both
// positions are shifted by the client's origin and the pressed offset.
TButtonLayoutResult CalcButtonLayout(const QRect& client, const QPoint& offset, const QSize& glyph,
                                     const QSize& text, TButtonLayout layout, int margin,
                                     int spacing);

// The look of a glyph on a disabled button: a button-face image on which the glyph's
// figure (every pixel not of the transparent colour) is embossed, in highlight shifted
// by (1, 1) and in shadow in place.
QImage CreateDisabledGlyph(const QImage& image, TColor transparent);

enum class TLightness { Darker, Lighter };

// `current` when percent is 0; otherwise `base` with its lightness (0..240 scale) raised
// by 10 and then moved by `percent` in the given direction, kept within 0..240.
TColor AdjustLightness(TColor base, TColor current, int percent, TLightness direction);

}  // namespace ui
