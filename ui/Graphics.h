// Colours and bitmaps as the window code speaks of them. A TColor is either an RGB
// value with red in the low byte, or a system colour index flagged in the high byte
// that is resolved through the application's palette before any arithmetic.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>

namespace ui {

using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) {
  return TColor(r | (g << 8) | (b << 16));
}
constexpr int GetRValue(TColor c) {
  return c & 0xFF;
}
constexpr int GetGValue(TColor c) {
  return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c) {
  return (c >> 16) & 0xFF;
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clNavy = 0x800000;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;

// System colours: the flag byte plus the index of the colour in the system's table.
constexpr TColor SystemColor(int index) {
  return TColor(0xFF000000u | unsigned(index));
}
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

constexpr bool IsSystemColor(TColor c) {
  return (std::uint32_t(c) & 0xFF000000u) != 0;
}

// The RGB value of a colour; system colours come from the application's palette.
TColor ColorToRGB(TColor color);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// A copy of an image in which every pixel of the given colour is fully transparent,
// so drawing it leaves those pixels of the destination as they were.
QImage WithoutColor(const QImage& image, TColor transparent);

}  // namespace ui
