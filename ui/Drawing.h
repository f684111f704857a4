// The drawing helpers the skinned controls share (unit OrvCtrls).
#pragma once

#include <QRect>

#include "ui/Graphics.h"

class QPainter;
class QWidget;

namespace ui {

// Fills the rectangle with stepped bands from begin to end colour (left to right, or top
// to bottom when vertical). Integer arithmetic throughout, so every band and colour is
// predictable: n = largest channel difference + 1 bands of L div n + 1 pixels each;
// bands running past the rectangle are cut off by it.
void DrawGradient(QPainter& painter, const QRect& rect, TColor begin, TColor end, bool vertical);

// Paints what lies behind the control (its parent's background and painting, without the
// parent's other children) at the painter's origin, so the control can look see-through.
// Does nothing for a control without a parent.
void DrawParentBackground(QWidget* control, QPainter& painter);

// Draws `width` nested 1-pixel frames: left and top edges in the top colour, right and
// bottom edges in the bottom colour. Shrinks `rect` by `width` on every side.
void DrawFrame3D(QPainter& painter, QRect& rect, TColor top, TColor bottom, int width);

}  // namespace ui
