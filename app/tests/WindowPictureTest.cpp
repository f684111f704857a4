// What the window looks like, pixel by pixel: the see-through controls let the gradients
// show only where they paint their own background.
#include <QHeaderView>
#include <QImage>
#include <string>

#include "app/tests/AgentTestSupport.h"
#include "ui/ComCtrls.h"
#include "ui/StdCtrls.h"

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
  const QPoint origin = control.mapTo(&window, QPoint(0, 0));
  for (int y = 2; y < control.height() - 2; ++y) {
    for (int x = 2; x < control.width() - 2; ++x) {
      const QRgb shown = whole.pixel(origin + QPoint(x, y));
      if (shown != own.pixel(x, y)) {
        return QStringLiteral("at (%1, %2) the window shows %3 for %4")
            .arg(x)
            .arg(y)
            .arg(QColor(shown).name(), QColor(own.pixel(x, y)).name())
            .toStdString();
      }
    }
  }
  return {};
}

class WindowPictureTest : public AgentLanTest {};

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

}  // namespace
}  // namespace app
