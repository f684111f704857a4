// What the window looks like, pixel by pixel: the see-through controls let the gradients
// show only where they paint their own background.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <fstream>
#include <sstream>
#include <string>

#include "app/tests/AgentTestSupport.h"
#include "app/tests/SpawnedProcess.h"
#include "ui/Artwork.h"
#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/StdCtrls.h"
#include "ui/TransBitBtn.h"

extern char** environ;

namespace app {
namespace {

using testing::AgentLanTest;
using testing::ServerSettings;

// The first point inside `control` (its outer two pixels aside, where rounded corners
// rightly show what lies behind) at which the window's picture differs from the
// control's own, described; empty when there is none.
std::string FirstDifference(QWidget& window, QWidget& control) {
  const QImage whole = window.grab().toImage();
  const QImage own = control.grab().toImage();
  // Both pictures are in device pixels, `ratio` to each of the window's.
  const int ratio = qRound(whole.devicePixelRatio());
  const QPoint origin = control.mapTo(&window, QPoint(0, 0)) * ratio;
  for (int y = 2 * ratio; y < (control.height() - 2) * ratio; ++y) {
    for (int x = 2 * ratio; x < (control.width() - 2) * ratio; ++x) {
      const QRgb shown = whole.pixel(origin + QPoint(x, y));
      if (shown != own.pixel(x, y)) {
        return QStringLiteral("at device pixel (%1, %2) the window shows %3 for %4")
            .arg(x)
            .arg(y)
            .arg(QColor(shown).name(), QColor(own.pixel(x, y)).name())
            .toStdString();
      }
    }
  }
  return {};
}

// Whether every fully opaque pixel of `art` shows unchanged somewhere in `picture`, both
// in device pixels: the artwork drawn at that size, not a smaller one blown up.
bool ShowsArtwork(const QImage& picture, const QImage& art) {
  const QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
  const QImage wanted = art.convertToFormat(QImage::Format_ARGB32);
  std::vector<QPoint> opaque;
  for (int y = 0; y < wanted.height(); ++y) {
    for (int x = 0; x < wanted.width(); ++x) {
      if (qAlpha(wanted.pixel(x, y)) == 255)
        opaque.emplace_back(x, y);
    }
  }
  if (opaque.empty())
    return false;
  for (int top = 0; top + wanted.height() <= shown.height(); ++top) {
    for (int left = 0; left + wanted.width() <= shown.width(); ++left) {
      const QPoint at(left, top);
      if (std::all_of(opaque.begin(), opaque.end(),
                      [&](QPoint p) { return shown.pixel(at + p) == wanted.pixel(p); })) {
        return true;
      }
    }
  }
  return false;
}

class WindowPictureTest : public AgentLanTest {
 protected:
  // Runs this test again in a process whose screens have the given density; the screens'
  // density is fixed when the application object is made.
  void RunAtRatio(int ratio) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    RunAtRatio(ratio, test->name());
  }

  // Runs the named test of this suite in such a process.
  void RunAtRatio(int ratio, const std::string& name) {
    const std::filesystem::path output = dir_ / "ratio.out";
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (std::string_view(*variable).substr(0, 16) != "QT_SCALE_FACTOR=")
        variables.emplace_back(*variable);
    }
    variables.push_back("QT_SCALE_FACTOR=" + std::to_string(ratio));
    const std::string filter = "--gtest_filter=WindowPictureTest." + name;
    const pid_t child = testing::SpawnWithOutput({"/proc/self/exe", filter}, variables, output);
    ASSERT_GT(child, 0);
    const int status = testing::WaitForExit(child);
    std::stringstream log;
    log << std::ifstream(output).rdbuf();
    EXPECT_EQ(status, 0) << log.str();
    EXPECT_NE(log.str().find("[  PASSED  ] 1 test"), std::string::npos) << log.str();
  }
};

// The page control is see-through where it paints button face, but a drop-down or a
// header inside one of its pages keeps its own face: no line of the window's gradient
// runs through them.
TEST_F(WindowPictureTest, ControlsInsideThePagesKeepTheirOwnFaces) {
  TAgentMainform& form = Start("SERVER", ServerSettings());
  form.show();
  struct Case {
    const char* what;
    int page;
    QWidget* control;
  };
  const Case cases[] = {
      {"the Entry drop-down", 1, form.edtEntries},
      {"the list's column captions", 2, form.ListView1->header()},
  };
  for (const Case& c : cases) {
    form.PageControl1->setCurrentIndex(c.page);
    QCoreApplication::processEvents();
    EXPECT_EQ(FirstDifference(form, *c.control), "") << c.what;
  }
}

// The see-through part is found in the control's own coordinates, whatever the density.
TEST_F(WindowPictureTest, ControlsInsideThePagesKeepTheirOwnFacesOnADenseScreen) {
  RunAtRatio(2, "ControlsInsideThePagesKeepTheirOwnFaces");
}

// On a screen of twice the density (QT_SCALE_FACTOR=2) the glyphs and the line's image
// are drawn at twice the pixels, as sharp as at 1x.
TEST_F(WindowPictureTest, ArtworkIsDrawnAtTheScreensDensity) {
  if (qApp->devicePixelRatio() != 2)
    return RunAtRatio(2);
  TAgentMainform& form = Start("SERVER", ServerSettings());
  form.show();
  struct Case {
    const char* what;
    int page;
    QWidget* control;
    QImage art;
  };
  const Case cases[] = {
      {"the On glyph", 0, form.btnOn, ui::GlyphImage(ui::TGlyphKind::Connect, 32)},
      {"the hide glyph", 0, form.TransBitBtn2, ui::GlyphImage(ui::TGlyphKind::Hide, 32)},
      {"the close glyph", 0, form.TransBitBtn1, ui::GlyphImage(ui::TGlyphKind::Close, 32)},
      {"the load glyph", 2, form.TransBitBtn3, ui::GlyphImage(ui::TGlyphKind::Load, 32)},
      {"the line-down image", 0, form.imgDisconnect, ui::StatusImage(false, 96)},
  };
  for (const Case& c : cases) {
    form.PageControl1->setCurrentIndex(c.page);
    QCoreApplication::processEvents();
    const QImage picture = c.control->grab().toImage();
    ASSERT_EQ(picture.devicePixelRatio(), 2.0);
    EXPECT_TRUE(ShowsArtwork(picture, c.art)) << c.what;
  }
}

}  // namespace
}  // namespace app
