/*
 * Checks that TOrvAppearance, through its RedrawControls items, lets a listed control show the
 * parent TGradientPanel's gradient instead of its own colour. The fixture first renders the bare
 * gradient as a reference, then adds a radio button painted clBtnFace; each test lists controls
 * with TRedrawControl items and compares rendered pixels with that reference. Items also refuse a
 * control listed twice, take the control's colour unless one was set first, and disappear when
 * their control is deleted.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>

#include "base/Exceptions.h"
#include "ui/Appearance.h"
#include "ui/ComCtrls.h"
#include "ui/GradientPanel.h"
#include "ui/StdCtrls.h"
#include "ui/tests/Pixels.h"

namespace ui {
namespace {

using testing::PixelAt;
using testing::Render;

// A radio button with an opaque button-face background on a vertical gradient.
class AppearanceTest : public ::testing::Test {
 protected:
  // panel is declared before appearance, so it is fully built before appearance is handed its
  // address.
  AppearanceTest() : appearance(&panel) {
    panel.resize(200, 120);
    panel.SetBevelOuter(bvNone);
    panel.SetBackgroundMode(TGradientPanel::bkmGradientVert);
    panel.SetGradientBeginColor(clSkyBlue);
    panel.SetGradientEndColor(clTeal);
    // Rendered before the radio button exists, so this image holds the gradient alone and is the
    // reference for every comparison.
    gradient = Render(panel);

    radio = new TRadioButton(&panel);
    radio->setObjectName("edtServer");
    radio->setText("As Server");
    radio->setGeometry(10, 10, 150, 24);
    // This opaque face colour is what an unlisted button shows beside its caption.
    radio->SetColor(clBtnFace);
  }

  // A pixel right of the caption, where the radio button paints only its background.
  TColor BesideCaption(const QImage& image) const { return PixelAt(image, 10 + 145, 10 + 12); }
  // The same point, (155, 22), in the reference: the button's origin plus 145 across and 12 down.
  TColor GradientBesideCaption() const { return PixelAt(gradient, 10 + 145, 10 + 12); }

  TGradientPanel panel;
  TOrvAppearance appearance;
  QImage gradient;
  TRadioButton* radio;
};

// No item lists the radio button, so its own clBtnFace covers the gradient.
TEST_F(AppearanceTest, UnlistedControlHidesTheGradient) {
  EXPECT_EQ(BesideCaption(Render(panel)), ColorToRGB(clBtnFace));
}

TEST_F(AppearanceTest, ListedRadioButtonShowsTheGradientThroughEveryChange) {
  TRedrawControl& item = appearance.RedrawControls()->Add();
  item.SetControl(radio);
  EXPECT_EQ(BesideCaption(Render(panel)), GradientBesideCaption()) << "after repaint";

  // Focus, checking and disabling each repaint the button; the gradient must survive every one of
  // them.
  QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(radio, &focusIn);
  EXPECT_EQ(BesideCaption(Render(panel)), GradientBesideCaption()) << "after focus";

  radio->setChecked(true);
  const QImage checked = Render(panel);
  EXPECT_EQ(BesideCaption(checked), GradientBesideCaption()) << "after check";
  // Around the circle the gradient shows too, on its left and above it.
  EXPECT_EQ(PixelAt(checked, 10, 10), PixelAt(gradient, 10, 10));
  EXPECT_EQ(PixelAt(checked, 10, 33), PixelAt(gradient, 10, 33));

  radio->setEnabled(false);
  EXPECT_EQ(BesideCaption(Render(panel)), GradientBesideCaption()) << "after disabling";
}

TEST_F(AppearanceTest, OpaqueAgainWhenNotTransparentOrReleased) {
  TRedrawControl& item = appearance.RedrawControls()->Add();
  item.SetControl(radio);
  // Turning transparency off, or releasing the control with SetControl(nullptr), brings back the
  // opaque clBtnFace.
  item.SetTransparent(false);
  EXPECT_EQ(BesideCaption(Render(panel)), ColorToRGB(clBtnFace));
  item.SetTransparent(true);
  item.SetControl(nullptr);
  EXPECT_EQ(BesideCaption(Render(panel)), ColorToRGB(clBtnFace));
}

TEST_F(AppearanceTest, ListViewShowsTheGradientInItsEmptyArea) {
  auto* list = new TListView(&panel);
  list->setGeometry(20, 40, 160, 70);
  list->Columns()->Add().SetCaption("Date");
  list->AddItem("2024.1.1", {});
  TRedrawControl& item = appearance.RedrawControls()->Add();
  // Set before SetControl, so clWindow stays the transparent colour; (150, 100) lies inside the
  // list's rectangle, x 20 to 179 and y 40 to 109.
  item.SetTransparentColor(clWindow);
  item.SetControl(list);
  const QImage image = Render(panel);
  EXPECT_EQ(PixelAt(image, 150, 100), PixelAt(gradient, 150, 100));
}

TEST_F(AppearanceTest, ListingAControlTwiceNamesIt) {
  appearance.RedrawControls()->Add().SetControl(radio);
  auto* other = new TRadioButton(&panel);
  TRedrawControl& second = appearance.RedrawControls()->Add();
  second.SetControl(other);
  // Listing radio again throws a base::Exception naming it by its object name, and the item keeps
  // the control it had.
  try {
    second.SetControl(radio);
    FAIL() << "no error";
  } catch (const base::Exception& error) {
    EXPECT_EQ(error.Message(), "edtServer has been installed.");
  }
  EXPECT_EQ(second.Control(), other);
}

TEST_F(AppearanceTest, ColourComesFromTheControlUnlessSetBefore) {
  radio->SetColor(clRed);
  TRedrawControl& taken = appearance.RedrawControls()->Add();
  taken.SetControl(radio);
  // With no colour set on the item, SetControl copies the control's clRed.
  EXPECT_EQ(taken.TransparentColor(), clRed);

  auto* other = new TRadioButton(&panel);
  other->SetColor(clRed);
  TRedrawControl& kept = appearance.RedrawControls()->Add();
  // Set first, clLime survives SetControl although the control is clRed.
  kept.SetTransparentColor(clLime);
  kept.SetControl(other);
  EXPECT_EQ(kept.TransparentColor(), clLime);
}

TEST_F(AppearanceTest, ControlThatGoesAwayTakesItsItem) {
  appearance.RedrawControls()->Add().SetControl(radio);
  auto* other = new TRadioButton(&panel);
  appearance.RedrawControls()->Add().SetControl(other);
  // Deleting a listed control removes its item, leaving only the item for other.
  delete radio;
  ASSERT_EQ(appearance.RedrawControls()->Count(), 1);
  EXPECT_EQ(appearance.RedrawControls()->Controls(0)->Control(), other);
}

}  // namespace
}  // namespace ui
