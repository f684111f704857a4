/*
 * Tests TTransBitBtn and the painting helpers it relies on: glyph counts derived from strip width,
 * CalcButtonLayout arithmetic, AdjustLightness, and disabled-glyph embossing. The button tests
 * cover groups, mouse tracking, keyboard, hover, focus, double click, modal result and action
 * binding. Widgets are driven with synthetic events from the test input helpers and checked by
 * rendering them to images and reading pixels. The TransBitBtnTest fixture places two 40x30
 * buttons at x 10 and 60 on a teal-to-sky-blue horizontal gradient panel in a 200x100 form. It
 * records every click in order in `clicks`, and several parameterised suites derive from it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTest>

#include "platform/tests/TestNames.h"
#include "ui/ActnList.h"
#include "ui/ButtonPainting.h"
#include "ui/Forms.h"
#include "ui/GradientPanel.h"
#include "ui/ImgList.h"
#include "ui/TransBitBtn.h"
#include "ui/tests/Input.h"
#include "ui/tests/Pixels.h"

namespace ui {
namespace {

using testing::ClickAt;
using testing::MoveTo;
using testing::PixelAt;
using testing::Press;
using testing::Release;
using testing::Render;

// A strip of `cells` square cells, each filled with its own colour except for the
// bottom-left pixel of the strip, which is fuchsia and so the see-through colour.
QImage Strip(int cellSize, const std::vector<TColor>& cells) {
  // Cells run left to right. For example, Strip(16, {red, lime}) is 32x16, with red in x 0..15 and
  // lime in x 16..31.
  QImage strip(cellSize * int(cells.size()), cellSize, QImage::Format_RGB32);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (int y = 0; y < cellSize; ++y) {
      for (int x = 0; x < cellSize; ++x) {
        strip.setPixel(int(i) * cellSize + x, y, ToQColor(cells[i]).rgb());
      }
    }
  }
  // This is written after the fill, so it overwrites the first cell's bottom-left pixel.
  strip.setPixel(0, cellSize - 1, ToQColor(clFuchsia).rgb());
  return strip;
}

struct GlyphCountCase {
  int width, height, before, after;
  std::string Describe() const {
    return std::to_string(width) + "x" + std::to_string(height) + " strip after " +
           std::to_string(before) + " glyphs";
  }
  friend void PrintTo(const GlyphCountCase& c, std::ostream* os) { *os << c.Describe(); }
};

class GlyphCountTest : public ::testing::TestWithParam<GlyphCountCase> {};

TEST_P(GlyphCountTest, StripWidthSetsNumGlyphs) {
  const GlyphCountCase c = GetParam();
  TTransBitBtn button;
  button.SetNumGlyphs(c.before);
  QImage glyph(c.width, c.height, QImage::Format_RGB32);
  glyph.fill(Qt::red);
  button.SetGlyph(glyph);
  EXPECT_EQ(button.NumGlyphs(), c.after);
}

// The cases show the rule. A strip whose width is a whole number of height-sized cells sets that
// count when it is at most four (64/16 = 4, 48/16 = 3, 16/16 = 1). Five cells (80/16) give 1. A
// width that is not whole cells (20/16) keeps the previous count of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphCountTest,
    ::testing::Values(GlyphCountCase{64, 16, 1, 4},  // four cells
                      GlyphCountCase{80, 16, 2, 1},  // five is too many
                      GlyphCountCase{20, 16, 2, 2},  // not whole cells
                      GlyphCountCase{16, 16, 3, 1}, GlyphCountCase{48, 16, 1, 3}),
    platform::testing::NameBy([](const GlyphCountCase& c) { return c.Describe(); }));

// Client 23x20 with a 16x16 glyph and no caption. x centres at (23 - 16 + 1) div 2 = 4, and y at
// (20 - 16 + 1) div 2 = 2. The {1, 1} offset moves both coordinates by one.
TEST(CalcButtonLayoutTest, GlyphTopWithoutCaptionCentresWithCentredMargin) {
  const QRect client(0, 0, 23, 20);
  const auto up = CalcButtonLayout(client, {0, 0}, {16, 16}, {0, 0}, blGlyphTop, -1, 4);
  EXPECT_EQ(up.glyphPos, QPoint(4, 2));
  const auto pressed = CalcButtonLayout(client, {1, 1}, {16, 16}, {0, 0}, blGlyphTop, -1, 4);
  EXPECT_EQ(pressed.glyphPos, QPoint(5, 3));
}

struct LayoutCase {
  TButtonLayout layout;
  int margin, spacing;
  QPoint glyph;
  QRect text;
  std::string Describe() const {
    // Indexed by the enum value of layout, so this list must follow TButtonLayout's order starting
    // at zero.
    static constexpr const char* kLayouts[] = {"GlyphLeft", "GlyphRight", "GlyphTop",
                                               "GlyphBottom"};
    const auto spaceOrAuto = [](int pixels) {
      return pixels < 0 ? std::string("auto") : std::to_string(pixels);
    };
    return std::string(kLayouts[layout]) + " margin " + spaceOrAuto(margin) + " spacing " +
           spaceOrAuto(spacing);
  }
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.Describe(); }
};

class CalcButtonLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

// Client 60 x 30, glyph 10 x 8, caption 20 x 6.
TEST_P(CalcButtonLayoutCases, PlacesGlyphAndCaption) {
  const LayoutCase c = GetParam();
  const auto placed = CalcButtonLayout(QRect(0, 0, 60, 30), {0, 0}, {10, 8}, {20, 6}, c.layout,
                                       c.margin, c.spacing);
  EXPECT_EQ(placed.glyphPos, c.glyph);
  EXPECT_EQ(placed.textBounds, c.text);
}

// Traces for the remaining cases. Text y is (30 - 6 + 1) div 2 = 12 for left and right. GlyphRight
// with margin 5 gives glyph x 60 - 5 - 10 = 45 and text x 45 - 4 - 20 = 21. GlyphTop gives glyph x
// (60 - 10 + 1) div 2 = 25 and text y 2 + 8 + 7 = 17. GlyphBottom with margin 3 gives glyph y 30 -
// 3 - 8 = 19 and text y 19 - 1 - 6 = 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalcButtonLayoutCases,
    ::testing::Values(
        // margin (60 - (10 + 4 + 20) + 1) div 2 = 13; y (30 - 8 + 1) div 2 = 11
        LayoutCase{blGlyphLeft, -1, 4, {13, 11}, QRect(27, 12, 20, 6)},
        LayoutCase{blGlyphRight, 5, 4, {45, 11}, QRect(21, 12, 20, 6)},
        // both automatic: (60 - 30) div 3 = 10
        LayoutCase{blGlyphLeft, -1, -1, {10, 11}, QRect(30, 12, 20, 6)},
        // spacing automatic: ((30 - 2 - 8) - 6) div 2 = 7
        LayoutCase{blGlyphTop, 2, -1, {25, 2}, QRect(20, 17, 20, 6)},
        LayoutCase{blGlyphBottom, 3, 1, {25, 19}, QRect(20, 12, 20, 6)}),
    platform::testing::NameBy([](const LayoutCase& c) { return c.Describe(); }));

TEST(AdjustLightnessTest, MovesLightnessOnThe240Scale) {
  // An amount of zero gives back the second colour as it is, not an adjusted first colour.
  EXPECT_EQ(AdjustLightness(clGray, clRed, 0, TLightness::Darker), clRed);
  // grey 128: lightness 120, + 10, - 50 = 80 -> 85
  EXPECT_EQ(AdjustLightness(clGray, clRed, 50, TLightness::Darker), RGB(85, 85, 85));
  // pure red: lightness 120, + 10, + 30 = 160: the other channels rise to a third
  EXPECT_EQ(AdjustLightness(clRed, clBlack, 30, TLightness::Lighter), RGB(255, 85, 85));
  // lighter stays within the scale instead of wrapping or darkening
  EXPECT_EQ(AdjustLightness(clWhite, clBlack, 50, TLightness::Lighter), clWhite);
}

// A 4x4 glyph, all see-through except one red pixel at (1, 1). The figure becomes shadow colour, a
// copy shifted one pixel down-right shows highlight at (2, 2), and every see-through pixel becomes
// button face.
TEST(CreateDisabledGlyphTest, EmbossesTheFigureOnButtonFace) {
  QImage glyph(4, 4, QImage::Format_RGB32);
  glyph.fill(ToQColor(clFuchsia));
  glyph.setPixel(1, 1, qRgb(255, 0, 0));
  const QImage disabled = CreateDisabledGlyph(glyph, clFuchsia);
  EXPECT_EQ(PixelAt(disabled, 1, 1), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelAt(disabled, 2, 2), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelAt(disabled, 0, 0), ColorToRGB(clBtnFace));
  EXPECT_EQ(PixelAt(disabled, 0, 3), ColorToRGB(clBtnFace));
}

// Buttons on a gradient panel; the panel is a form so that hover can be tested too.
class TransBitBtnTest : public ::testing::Test {
 protected:
  TransBitBtnTest() {
    form.resize(200, 100);
    panel = new TGradientPanel(&form);
    panel->setGeometry(0, 0, 200, 100);
    // With no bevel, the panel renders only the gradient, which the transparency test compares
    // against.
    panel->SetBevelOuter(bvNone);
    panel->SetBackgroundMode(TGradientPanel::bkmGradientHorz);
    panel->SetGradientBeginColor(clTeal);
    panel->SetGradientEndColor(clSkyBlue);
    first = AddButton(10);
    second = AddButton(60);
  }

  TTransBitBtn* AddButton(int x) {
    auto* button = new TTransBitBtn(panel);
    button->setGeometry(x, 10, 40, 30);
    // The lambda captures the button pointer so `clicks` says which button fired. The panel is the
    // Qt parent of each button and deletes them.
    button->OnClick = [this, button](QObject*) { clicks.push_back(button); };
    return button;
  }

  void Activate() {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  TForm form;
  TGradientPanel* panel;
  TTransBitBtn* first;
  TTransBitBtn* second;
  std::vector<TTransBitBtn*> clicks;
};

TEST_F(TransBitBtnTest, DownWithoutAGroupStaysUp) {
  // Without a group index, SetDown(true) has no effect and the button stays up.
  first->SetDown(true);
  EXPECT_FALSE(first->Down());
  EXPECT_EQ(first->State(), bsUp);
}

struct GroupCase {
  bool allowAllUp;
  bool secondDownAfterSecondClick;
  std::string Describe() const { return allowAllUp ? "AllUpAllowed" : "OneStaysDown"; }
  friend void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.Describe(); }
};

class GroupTest : public TransBitBtnTest, public ::testing::WithParamInterface<GroupCase> {};

// With first down, clicking second takes the down state from first. The second click on second
// raises it only when AllowAllUp is set. Both clicks fire OnClick.
TEST_P(GroupTest, ButtonsOfAGroupExcludeEachOther) {
  for (auto* button : {first, second}) {
    button->SetGroupIndex(1);
    button->SetAllowAllUp(GetParam().allowAllUp);
  }
  first->SetDown(true);
  ClickAt(*second);
  EXPECT_TRUE(second->Down());
  EXPECT_FALSE(first->Down());
  EXPECT_EQ(first->State(), bsUp);
  ClickAt(*second);
  EXPECT_EQ(second->Down(), GetParam().secondDownAfterSecondClick);
  EXPECT_FALSE(first->Down());
  EXPECT_EQ(clicks, (std::vector<TTransBitBtn*>{second, second}));
}

INSTANTIATE_TEST_SUITE_P(AllowAllUp, GroupTest,
                         ::testing::Values(GroupCase{false, true}, GroupCase{true, false}),
                         platform::testing::NameBy([](const GroupCase& c) {
                           return c.Describe();
                         }));

TEST_F(TransBitBtnTest, ReleaseClicksOnlyInside) {
  struct Case {
    QPoint at;
    bool clicks;
  };
  // The bottom edge (Y = height) still counts, the right edge (X = width) does not.
  for (const Case& c : {Case{{39, 30}, true}, Case{{40, 29}, false}, Case{{0, 0}, true},
                        Case{{-1, 5}, false}, Case{{5, 31}, false}}) {
    clicks.clear();
    // The press is always at (5, 5) and the pointer moves before releasing, so only the release
    // point decides whether a click happens. The state ends bsUp either way.
    Press(*first, {5, 5});
    MoveTo(*first, c.at);
    Release(*first, c.at);
    EXPECT_EQ(clicks.size(), c.clicks ? 1u : 0u) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(first->State(), bsUp);
  }
}

TEST_F(TransBitBtnTest, DraggingOutAndBackShowsPressedOnlyInside) {
  Press(*first, {5, 5});
  EXPECT_EQ(first->State(), bsDown);
  // The pressed look follows the pointer. x 45 is past the 40-pixel width, so the button shows up.
  // y 30 is the bottom edge, which counts as inside, so it shows pressed again and the release
  // there clicks.
  MoveTo(*first, {45, 5});
  EXPECT_EQ(first->State(), bsUp);
  MoveTo(*first, {5, 30});
  EXPECT_EQ(first->State(), bsDown);
  Release(*first, {5, 30});
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(TransBitBtnTest, GlyphTopLayoutLandsAtFourTwoAndFiveThreePressed) {
  // A 23x20 button with a 16x16 red glyph at (4, 2) covers x 4..19 and y 2..17. (4, 17) is the
  // strip's bottom-left fuchsia pixel, so it shows what lies behind instead of red.
  first->setGeometry(10, 10, 23, 20);
  first->SetTransparentMode(tmNone);
  first->SetGlyph(Strip(16, {clRed}));
  const QImage up = Render(*first);
  EXPECT_EQ(PixelAt(up, 4, 3), clRed);
  EXPECT_EQ(PixelAt(up, 19, 2), clRed);
  EXPECT_NE(PixelAt(up, 3, 3), clRed);
  EXPECT_NE(PixelAt(up, 5, 1), clRed);
  EXPECT_NE(PixelAt(up, 4, 17), clRed);  // the strip's see-through corner

  Press(*first, {5, 5});
  const QImage pressed = Render(*first);
  // Pressing shifts the glyph to (5, 3). Column 4 and row 2 then fall outside it.
  EXPECT_EQ(PixelAt(pressed, 5, 3), clRed);
  EXPECT_NE(PixelAt(pressed, 4, 3), clRed);
  EXPECT_NE(PixelAt(pressed, 5, 2), clRed);
}

struct CellCase {
  int numGlyphs;
  TButtonState state;
  TColor shown;
  std::string Describe() const {
    static constexpr const char* kStates[] = {"Up", "Disabled", "Down", "Exclusive"};
    return std::string(kStates[state]) + " of " + std::to_string(numGlyphs) + " glyphs";
  }
  friend void PrintTo(const CellCase& c, std::ostream* os) { *os << c.Describe(); }
};

class GlyphCellTest : public TransBitBtnTest, public ::testing::WithParamInterface<CellCase> {};

// Cells red, lime, blue, white; the pixel looked at is inside the glyph in every state.
TEST_P(GlyphCellTest, StateChoosesTheCell) {
  const CellCase c = GetParam();
  const std::vector<TColor> colors{clRed, clLime, clBlue, clWhite};
  first->SetGlyph(Strip(16, std::vector<TColor>(colors.begin(), colors.begin() + c.numGlyphs)));
  first->SetNumGlyphs(c.numGlyphs);
  switch (c.state) {
    case bsDisabled:
      first->setEnabled(false);
      break;
    case bsDown:
      Press(*first, {5, 5});
      break;
    case bsExclusive:
      // A button only stays down with a group index, which is why this case sets one.
      first->SetGroupIndex(3);
      first->SetDown(true);
      break;
    case bsUp:
      break;
  }
  EXPECT_EQ(PixelAt(Render(*first), 20, 10), ColorToRGB(c.shown));
}

// As the cases show, one glyph shows its only cell in every state except disabled, which embosses
// it. The second cell is used when disabled, the third when down, and the fourth when exclusive,
// and only where the strip has that many cells. For example, down with 2 glyphs stays red, and
// exclusive with 3 shows blue.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphCellTest,
    ::testing::Values(CellCase{1, bsUp, clRed}, CellCase{1, bsDown, clRed},
                      CellCase{1, bsExclusive, clRed},
                      CellCase{1, bsDisabled, clBtnShadow},  // embossed
                      CellCase{2, bsUp, clRed}, CellCase{2, bsDisabled, clLime},
                      CellCase{2, bsDown, clRed}, CellCase{2, bsExclusive, clRed},
                      CellCase{3, bsDisabled, clLime}, CellCase{3, bsDown, clBlue},
                      CellCase{3, bsExclusive, clBlue}, CellCase{4, bsUp, clRed},
                      CellCase{4, bsDisabled, clLime}, CellCase{4, bsDown, clBlue},
                      CellCase{4, bsExclusive, clWhite}),
    platform::testing::NameBy([](const CellCase& c) { return c.Describe(); }));

TEST_F(TransBitBtnTest, AlwaysTransparentNeverPaintsTheFaceButDrawsTheFrame) {
  first->SetTransparentMode(tmAlways);
  first->SetColor(clRed);
  first->SetColorFocused(clRed);
  first->SetColorDown(clRed);
  first->SetColorHighLight(clWhite);
  first->SetColorShadow(clBlack);
  // The panel rendered alone serves as the reference. The button sits at (10, 10), so button pixel
  // (x, 15) corresponds to panel pixel (10 + x, 25).
  const QImage behind = Render(*panel);

  const auto expectParentInside = [&](const QImage& image, const char* when) {
    // Samples x = 2, 9, 16, 23, 30 and 37, all inside the one-pixel frame.
    for (int x = 2; x < 38; x += 7) {
      EXPECT_EQ(image.pixel(x, 15), behind.pixel(10 + x, 25)) << when << " x=" << x;
    }
  };
  const QImage idle = Render(*first);
  expectParentInside(idle, "idle");
  EXPECT_EQ(idle.pixel(0, 0), behind.pixel(10, 10));  // no frame while idle

  QFocusEvent focusIn(QEvent::FocusIn);
  QCoreApplication::sendEvent(first, &focusIn);  // focus gives the hover look
  const QImage hovered = Render(*first);
  expectParentInside(hovered, "hovered");
  // In the hover look, the highlight colour is at the top-left and the shadow at the bottom-right.
  // Pressing swaps them.
  EXPECT_EQ(PixelAt(hovered, 0, 0), clWhite);
  EXPECT_EQ(PixelAt(hovered, 39, 29), clBlack);

  Press(*first, {5, 5});
  const QImage pressed = Render(*first);
  expectParentInside(pressed, "pressed");
  EXPECT_EQ(PixelAt(pressed, 0, 0), clBlack);
  EXPECT_EQ(PixelAt(pressed, 39, 29), clWhite);
}

TEST_F(TransBitBtnTest, OpaqueFaceFollowsTheState) {
  // An opaque face uses Color when idle, ColorFocused once focused, and ColorDown while pressed.
  first->SetTransparentMode(tmNone);
  first->SetColor(clRed);
  first->SetColorFocused(clLime);
  first->SetColorDown(clBlue);
  EXPECT_EQ(PixelAt(Render(*first), 20, 15), clRed);
  QFocusEvent focusIn(QEvent::FocusIn);
  QCoreApplication::sendEvent(first, &focusIn);
  EXPECT_EQ(PixelAt(Render(*first), 20, 15), clLime);
  Press(*first, {5, 5});
  EXPECT_EQ(PixelAt(Render(*first), 20, 15), clBlue);
}

TEST_F(TransBitBtnTest, OnlyOneButtonAtATimeHasTheHoverLook) {
  Activate();
  MoveTo(*first, {5, 5});
  EXPECT_TRUE(first->MouseInControl());
  // HoverButton is shared by all buttons. Moving onto second takes the look from first.
  EXPECT_EQ(TTransBitBtn::HoverButton(), first);
  MoveTo(*second, {5, 5});
  EXPECT_FALSE(first->MouseInControl());
  EXPECT_TRUE(second->MouseInControl());
  EXPECT_EQ(TTransBitBtn::HoverButton(), second);
}

TEST_F(TransBitBtnTest, HoverTimerTakesTheLookAwayWhenThePointerHasGone) {
  Activate();
  MoveTo(*first, {5, 5});
  ASSERT_TRUE(first->MouseInControl());
  // The point (150, 80) is outside both buttons. Only the button's own hover timer can clear the
  // look, so the wait allows up to 2 s.
  QCursor::setPos(form.mapToGlobal(QPoint(150, 80)));  // no event reaches the button
  EXPECT_TRUE(QTest::qWaitFor([&] { return !first->MouseInControl(); }, 2000));
  EXPECT_EQ(TTransBitBtn::HoverButton(), nullptr);
}

TEST_F(TransBitBtnTest, SpaceAndAcceleratorClick) {
  QKeyEvent spaceDown(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(first, &spaceDown);
  // Space shows the button pressed, and its release clicks.
  EXPECT_EQ(first->State(), bsDown);
  QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
  QCoreApplication::sendEvent(first, &spaceUp);
  EXPECT_EQ(first->State(), bsUp);

  second->SetCaption("&Load");
  // The group index keeps the button down after the accelerator's click. `clicks` then holds
  // first, from the space key, and second, from the accelerator.
  second->SetGroupIndex(2);
  QShortcutEvent accelerator(QKeySequence("Alt+L"), 0);
  QCoreApplication::sendEvent(second, &accelerator);
  EXPECT_TRUE(second->Down());
  EXPECT_EQ(clicks, (std::vector<TTransBitBtn*>{first, second}));
}

// Pressing the button gives it the keyboard focus: it shows the focus look, and Space,
// which goes to the focused control, clicks it.
TEST_F(TransBitBtnTest, PressTakesTheFocusSoSpaceClicksIt) {
  Activate();
  Press(*first, {5, 5});  // no move before it: only the focus can give the look
  ASSERT_EQ(QApplication::focusWidget(), first);
  EXPECT_TRUE(first->MouseInControl()) << "the focus look";
  Release(*first, {5, 5});

  clicks.clear();
  // The key goes to the window and reaches the focused widget, which is first after the press.
  QTest::keyClick(form.windowHandle(), Qt::Key_Space);
  EXPECT_EQ(clicks, std::vector<TTransBitBtn*>{first});
}

struct DoubleClickCase {
  const char* name;
  int groupIndex;
  bool allowAllUp;
  int doubleClickEvents;  // a double click goes to a button that is down only
  bool downAfter;
};

void PrintTo(const DoubleClickCase& c, std::ostream* out) {
  *out << c.name;
}

class DoubleClickTest : public TransBitBtnTest,
                        public ::testing::WithParamInterface<DoubleClickCase> {};

// Qt's sequence for a double click: press, release, double click, release. The double
// click acts as a second press.
TEST_P(DoubleClickTest, SecondPressClicksAndOnlyADownButtonHearsTheDoubleClick) {
  // The parameters cover three cases. A push button never goes down, so it gets no double-click
  // event. In a group, the first click puts the button down, so the double click reaches it. With
  // AllowAllUp, the second press raises it again. Either way both presses click.
  first->SetGroupIndex(GetParam().groupIndex);
  first->SetAllowAllUp(GetParam().allowAllUp);
  int doubleClicks = 0;
  first->OnDblClick = [&](QObject*) { ++doubleClicks; };
  ClickAt(*first, {5, 5});
  testing::SendMouse(*first, QEvent::MouseButtonDblClick, {5, 5});
  Release(*first, {5, 5});
  EXPECT_EQ(doubleClicks, GetParam().doubleClickEvents);
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_EQ(first->Down(), GetParam().downAfter);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DoubleClickTest,
                         ::testing::Values(DoubleClickCase{"PushButton", 0, false, 0, false},
                                           DoubleClickCase{"GroupedStaysDown", 1, false, 1, true},
                                           DoubleClickCase{"GroupedAllowAllUp", 1, true, 1, false}),
                         platform::testing::CaseName());

TEST_F(TransBitBtnTest, ClickGivesTheFormItsModalResult) {
  // The modal result reaches the form through the click.
  first->SetModalResult(2);
  ClickAt(*first);
  EXPECT_EQ(form.ModalResult(), 2);
}

TEST_F(TransBitBtnTest, DisabledButtonDoesNotClick) {
  first->setEnabled(false);
  // A disabled button ignores the click and reports bsDisabled.
  ClickAt(*first);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(first->State(), bsDisabled);
}

TEST_F(TransBitBtnTest, BoundActionGivesCaptionGlyphAndClick) {
  // An 8x8 transparent picture with one blue pixel. After binding, the button's glyph has fuchsia
  // where the picture was transparent.
  TImageList images(nullptr, 8, 8);
  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  picture.setPixel(4, 4, qRgb(0, 0, 255));
  images.Add(picture);
  TActionList actions;
  actions.SetImages(&images);
  TAction action(actions);
  action.setText("Load");
  action.SetImageIndex(0);
  int executed = 0;
  action.OnExecute = [&](QObject*) { ++executed; };

  // OnClick is cleared so that `executed` counts only the action's execution.
  first->OnClick = nullptr;
  first->SetAction(&action);
  EXPECT_EQ(first->Caption(), "Load");
  ASSERT_EQ(first->Glyph().size(), QSize(8, 8));
  EXPECT_EQ(PixelAt(first->Glyph(), 0, 7), clFuchsia);  // the see-through colour
  EXPECT_EQ(PixelAt(first->Glyph(), 4, 4), clBlue);
  ClickAt(*first);
  EXPECT_EQ(executed, 1);
  // Disabling the bound action disables the button as well.
  action.setEnabled(false);
  EXPECT_FALSE(first->isEnabled());
}

}  // namespace
}  // namespace ui
