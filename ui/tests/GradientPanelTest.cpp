/*
 * Checks DrawGradient and DrawFrame3D on plain images, then TGradientPanel rendered offscreen: its
 * background modes, frame order, transparency and repaints. Gradients are read as bands of equal
 * colour. Bands turns row 0 or column 0 into run lengths, and GradientImage paints onto a
 * magenta-filled image, so any pixel left unpainted reads as clFuchsia. Expected colours follow
 * integer division: band k starting at pixel p takes begin + p * (end - begin) div length per
 * channel. The panel fixture starts without an outer bevel, so panel pixels line up with the bare
 * gradient's.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "ui/Drawing.h"
#include "ui/GradientPanel.h"
#include "ui/tests/Pixels.h"

namespace ui {
namespace {

using testing::PixelAt;
using testing::Render;

// Widths of the runs of equal colour along a row (or column) of an image.
std::vector<int> Bands(const QImage& image, bool vertical) {
  // Only the first row or column is sampled; a new run starts at the first pixel and at each
  // change of colour.
  std::vector<int> bands;
  const int length = vertical ? image.height() : image.width();
  QRgb previous = 0;
  for (int i = 0; i < length; ++i) {
    const QRgb pixel = vertical ? image.pixel(0, i) : image.pixel(i, 0);
    if (bands.empty() || pixel != previous) {
      bands.push_back(0);
      previous = pixel;
    }
    ++bands.back();
  }
  return bands;
}

QImage GradientImage(int width, int height, TColor begin, TColor end, bool vertical) {
  QImage image(width, height, QImage::Format_RGB32);
  // The magenta fill shows through wherever DrawGradient paints nothing.
  image.fill(Qt::magenta);
  QPainter painter(&image);
  DrawGradient(painter, QRect(0, 0, width, height), begin, end, vertical);
  return image;
}

TEST(DrawGradientTest, EqualColoursGiveOneBand) {
  const QImage image = GradientImage(50, 4, clTeal, clTeal, false);
  // Equal colours give one band covering all 50 pixels, down to the last corner.
  EXPECT_EQ(Bands(image, false), std::vector<int>{50});
  EXPECT_EQ(PixelAt(image, 49, 3), clTeal);
}

TEST(DrawGradientTest, TealToSkyBlueOver364PixelsGives167BandsOf3) {
  // Red goes from 0 by 166, green from 0x80 by 74 and blue from 0x80 by 112. There are 167 bands
  // of 364 div 167 + 1 = 3 pixels, so only the first 122 bands fit.
  const QImage image = GradientImage(364, 2, clTeal, clSkyBlue, false);
  const std::vector<int> bands = Bands(image, false);
  // 167 bands of 3 pixels would need 501; the ones past 364 pixels are cut off, and
  // neighbouring bands can share a colour, so look at the colours band by band.
  for (int k = 0; k * 3 < 364; ++k) {
    const TColor expected =
        RGB(0 + (k * 3 * 166) / 364, 0x80 + (k * 3 * 74) / 364, 0x80 + (k * 3 * 112) / 364);
    ASSERT_EQ(PixelAt(image, k * 3, 0), expected) << "band " << k;
    // Both the first and last pixel of each band are checked, on different rows; min keeps band
    // 121's last pixel, 365, inside at 363.
    ASSERT_EQ(PixelAt(image, std::min(k * 3 + 2, 363), 1), expected) << "band " << k;
  }
  // x = 300 and x = 302 both fall in band 100, whose red is 300 * 166 div 364 = 136.
  EXPECT_EQ(GetRValue(PixelAt(image, 300, 0)), 136);
  EXPECT_EQ(GetRValue(PixelAt(image, 302, 0)), 136);
}

TEST(DrawGradientTest, VerticalRunsTopToBottom) {
  const QImage image = GradientImage(3, 10, clBlack, RGB(0, 0, 4), true);
  // n = 5 bands of 10 div 5 + 1 = 3 pixels: blue 0, 1 (3*4/10), 2, 3, cut off at 10.
  EXPECT_EQ(Bands(image, true), (std::vector<int>{3, 3, 3, 1}));
  // Row 3 starts the second band, blue 3 * 4 div 10 = 1; row 9 is the lone pixel of the fourth
  // band, blue 9 * 4 div 10 = 3.
  EXPECT_EQ(GetBValue(PixelAt(image, 0, 3)), 1);
  EXPECT_EQ(GetBValue(PixelAt(image, 0, 9)), 3);
}

TEST(DrawGradientTest, ZeroHeightVerticalOrZeroWidthHorizontalDrawsNothing) {
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  QPainter painter(&image);
  // A zero extent along the gradient's direction must paint nothing, so the magenta fill survives.
  DrawGradient(painter, QRect(0, 0, 10, 0), clWhite, clBlack, true);
  DrawGradient(painter, QRect(0, 0, 0, 10), clWhite, clBlack, false);
  painter.end();
  EXPECT_EQ(PixelAt(image, 0, 0), clFuchsia);
}

TEST(DrawFrame3DTest, TopColourOnLeftAndTopBottomColourOnRightAndBottom) {
  QImage image(6, 5, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  QRect rect(0, 0, 6, 5);
  // With width 1, the frame paints the left column and top row in the top colour and the other two
  // edges in the bottom colour. It also shrinks rect by 1 on each side, from 6x5 at the origin to
  // 4x3 at (1,1).
  DrawFrame3D(painter, rect, clWhite, clRed, 1);
  painter.end();
  EXPECT_EQ(rect, QRect(1, 1, 4, 3));
  EXPECT_EQ(PixelAt(image, 0, 0), clWhite);
  EXPECT_EQ(PixelAt(image, 4, 0), clWhite);
  EXPECT_EQ(PixelAt(image, 0, 3), clWhite);
  EXPECT_EQ(PixelAt(image, 5, 0), clRed);  // the top-right corner belongs to the right edge
  EXPECT_EQ(PixelAt(image, 0, 4), clRed);  // the bottom-left corner to the bottom edge
  EXPECT_EQ(PixelAt(image, 5, 4), clRed);
  EXPECT_EQ(PixelAt(image, 2, 2), clBlack);
}

class GradientPanelTest : public ::testing::Test {
 protected:
  GradientPanelTest() {
    // 364 pixels wide to match the gradient checked above; bvNone puts the client area at (0,0).
    panel.resize(364, 40);
    panel.SetBevelOuter(bvNone);
  }
  TGradientPanel panel;
};

TEST_F(GradientPanelTest, HorizontalGradientCoversTheClientArea) {
  panel.SetBackgroundMode(TGradientPanel::bkmGradientHorz);
  panel.SetGradientBeginColor(clTeal);
  panel.SetGradientEndColor(clSkyBlue);
  const QImage image = Render(panel);
  EXPECT_EQ(PixelAt(image, 0, 39), clTeal);
  // Column 301 is in band 100 with red 136, as in the bare gradient, so the gradient spans the
  // panel with no offset.
  EXPECT_EQ(GetRValue(PixelAt(image, 301, 20)), 136);
}

TEST_F(GradientPanelTest, PartialRepaintDrawsTheSameBandsAsAFullOne) {
  panel.SetBackgroundMode(TGradientPanel::bkmGradientHorz);
  panel.SetGradientBeginColor(clTeal);
  panel.SetGradientEndColor(clSkyBlue);
  const QImage full = Render(panel);
  QImage part(100, 40, QImage::Format_RGB32);
  // Only columns 250 to 349 are rendered, and they must match the full render, so bands are
  // measured from the panel's edge, not from the repainted region.
  panel.render(&part, QPoint(), QRegion(250, 0, 100, 40));
  for (int x = 0; x < 100; ++x)
    ASSERT_EQ(part.pixel(x, 10), full.pixel(250 + x, 10)) << x;
}

TEST_F(GradientPanelTest, CenterPlacesALargerBitmapAtNegativeCoordinates) {
  panel.resize(10, 10);
  QImage picture(15, 13, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(x * 10, y * 10, 7));
  }
  panel.SetBackground(picture);
  panel.SetBackgroundMode(TGradientPanel::bkmCenter);
  // A 15x13 picture in a 10x10 panel sits at (-2,-1): panel (0,0) shows picture (2,1), colour
  // (20,10,7), and (9,9) shows picture (11,10), colour (110,100,7).
  const QImage image = Render(panel);
  // (10 - 15) div 2 = -2 and (10 - 13) div 2 = -1, truncated toward zero.
  EXPECT_EQ(image.pixel(0, 0), qRgb(20, 10, 7));
  EXPECT_EQ(image.pixel(9, 9), qRgb(110, 100, 7));
}

TEST_F(GradientPanelTest, BitmapModesWithAnEmptyBitmapFillWithThePanelColour) {
  panel.SetColor(clRed);
  // With no bitmap set, every bitmap mode and bkmNone must fill both corners, and so the panel,
  // with the panel colour.
  for (auto mode : {TGradientPanel::bkmTile, TGradientPanel::bkmCenter, TGradientPanel::bkmStretch,
                    TGradientPanel::bkmNone}) {
    panel.SetBackgroundMode(mode);
    const QImage image = Render(panel);
    EXPECT_EQ(PixelAt(image, 0, 0), clRed) << mode;
    EXPECT_EQ(PixelAt(image, 363, 39), clRed) << mode;
  }
}

TEST_F(GradientPanelTest, TileRepeatsTheBitmapFromTheOrigin) {
  QImage picture(7, 5, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  picture.setPixel(0, 0, qRgb(255, 255, 0));
  panel.SetBackground(picture);
  panel.SetBackgroundMode(TGradientPanel::bkmTile);
  const QImage image = Render(panel);
  // The yellow origin pixel of the 7x5 tile must recur at (357,35), a whole number of tiles from
  // the origin, with blue one pixel to its right.
  EXPECT_EQ(image.pixel(7 * 51, 5 * 7), qRgb(255, 255, 0));
  EXPECT_EQ(image.pixel(7 * 51 + 1, 5 * 7), qRgb(0, 0, 255));
}

TEST_F(GradientPanelTest, FrameOrderIsOuterBevelBorderInnerBevel) {
  panel.resize(20, 20);
  panel.SetColor(clRed);
  panel.SetBevelOuter(bvRaised);
  panel.SetBorderWidth(2);
  panel.SetBevelInner(bvLowered);
  panel.SetBackgroundMode(TGradientPanel::bkmGradientVert);
  panel.SetGradientBeginColor(clLime);
  panel.SetGradientEndColor(clLime);
  const QImage image = Render(panel);
  // In 20 pixels: column 0 is the outer bevel's highlight and column 19 its shadow; columns 1 and
  // 2 are the border of width 2 in panel red; column 3 is the lowered inner bevel's shadow and
  // column 16 its highlight; the lime fill starts at column 4.
  EXPECT_EQ(PixelAt(image, 0, 5), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelAt(image, 19, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelAt(image, 1, 5), clRed);
  EXPECT_EQ(PixelAt(image, 2, 5), clRed);
  EXPECT_EQ(PixelAt(image, 3, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelAt(image, 16, 5), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelAt(image, 4, 5), clLime);
}

TEST_F(GradientPanelTest, TransparentPanelShowsItsParent) {
  TGradientPanel parent;
  parent.resize(364, 40);
  parent.SetBevelOuter(bvNone);
  parent.SetBackgroundMode(TGradientPanel::bkmGradientHorz);
  parent.SetGradientBeginColor(clTeal);
  parent.SetGradientEndColor(clSkyBlue);
  auto* strip = new TGradientPanel(&parent);
  strip->SetBevelOuter(bvNone);
  strip->SetColor(clRed);
  strip->setGeometry(290, 10, 30, 20);
  // The red strip sits at x 290 to 319 over the gradient; in the whole render, column 301 still
  // shows the gradient's red 136, not the strip's colour.
  strip->SetTransparent(true);
  const QImage whole = Render(parent);
  EXPECT_EQ(GetRValue(PixelAt(whole, 301, 20)), 136);
  // On its own the strip paints the parent's pixels at its place, not its colour.
  const QImage alone = Render(*strip);
  for (int x = 0; x < 30; x += 3) {
    ASSERT_EQ(PixelAt(alone, x, 5), PixelAt(whole, 290 + x, 15)) << x;
  }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  // Installs itself as an event filter on the widget.
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      ++count;
    // Returning false lets every event, paint included, go on to the widget; the filter only
    // counts.
    return false;
  }
};

TEST_F(GradientPanelTest, GradientColoursRepaintOnlyInAGradientMode) {
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  struct Case {
    TGradientPanel::TBackgroundMode mode;
    bool repaints;
  };
  for (const Case& c :
       {Case{TGradientPanel::bkmCenter, false}, Case{TGradientPanel::bkmTile, false},
        Case{TGradientPanel::bkmGradientVert, true}}) {
    panel.SetBackgroundMode(c.mode);
    // Events from the mode change are processed before the counter is installed, so only paints
    // caused by the colour change are counted.
    QCoreApplication::processEvents();
    PaintCounter counter(panel);
    // XOR with 0x10 always changes the colour, so any repaint here comes from the end colour
    // alone.
    panel.SetGradientEndColor(panel.GradientEndColor() ^ 0x10);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count > 0, c.repaints) << c.mode;
  }
}

}  // namespace
}  // namespace ui
