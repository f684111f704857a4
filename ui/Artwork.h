// The program's own pictures, drawn in code so they stay crisp at every size: tray icons,
// the line-state images and the button glyphs. One family: a rounded badge with a
// light rim and a dark outline, so each reads on light and dark panels alike.
#pragma once

#include <QImage>

namespace ui {

// Every picture is `size` device-independent pixels square and drawn for a screen of
// `ratio` device pixels to each (2 on most current laptops): the image holds size * ratio
// pixels and carries the ratio, so it shows at `size` as sharp as the screen allows.

// Tray icons, in the order the tray cycles through them: 0 disconnected, 1 and 3 the
// line changing state, 2 connected.
constexpr int kTrayIconCount = 4;
QImage TrayIconImage(int index, int size = 16, qreal ratio = 1);

// The large picture of the line's state on the status page.
QImage StatusImage(bool connected, int size = 48, qreal ratio = 1);

enum class TGlyphKind { Close, Hide, Connect, Disconnect, Load };

// A button glyph on a transparent background; edges are hard (no half-transparent
// pixels), so a key colour put behind them never shows as a fringe.
QImage GlyphImage(TGlyphKind kind, int size = 16, qreal ratio = 1);

}  // namespace ui
