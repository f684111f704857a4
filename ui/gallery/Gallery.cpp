// A form with every component of the ui layer, laid out like the agent's window, for
// looking at them: ui_gallery [seconds [picture.png]] shows it (for that long, when given,
// and saves its picture to the file just before it closes: docs/components.png).
#include <QApplication>
#include <QPainter>
#include <QTimer>

#include "ui/ActnList.h"
#include "ui/Appearance.h"
#include "ui/Artwork.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/GradientPanel.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/OrvTraybar.h"
#include "ui/StdCtrls.h"
#include "ui/TransBitBtn.h"

namespace {

using namespace ui;

// Adds a captioned tab sheet and fills it with a 344x160 vertical gradient panel, sky blue to
// teal. Callers parent a page's widgets to the returned panel, not to the sheet.
TGradientPanel* Page(TPageControl& pages, const QString& caption) {
  auto* sheet = new TTabSheet(pages);
  sheet->SetCaption(caption);
  auto* panel = new TGradientPanel(sheet);
  panel->SetBevelOuter(bvNone);
  panel->SetBackgroundMode(TGradientPanel::bkmGradientVert);
  panel->SetGradientBeginColor(clSkyBlue);
  panel->SetGradientEndColor(clTeal);
  panel->setGeometry(0, 0, 344, 160);
  return panel;
}

// The height is always 18 pixels; only the width varies, with 120 as its default.
TLabel* Label(QWidget* parent, const QString& text, int x, int y, int width = 120) {
  auto* label = new TLabel(parent);
  label->setText(text);
  label->setGeometry(x, y, width, 18);
  return label;
}

// The button is always transparent and bound to `action`. Callers that pass nullptr give it a
// glyph or caption of their own.
TTransBitBtn* Button(QWidget* parent, const QRect& place, TAction* action) {
  auto* button = new TTransBitBtn(parent);
  button->setGeometry(place);
  button->SetTransparentMode(tmAlways);
  button->SetAction(action);
  return button;
}

// The three pages of the agent's window, each page control showing another one.
TPageControl* Pages(QWidget* parent, int x, TOrvAppearance& appearance, TActionList& actions,
                    int shown) {
  // The tabs sit at the bottom. Every control starts at y 34, below the caption label, and is 350
  // wide, so main's spacing of 358 leaves an 8-pixel gap between them.
  auto* pages = new TPageControl(parent);
  pages->setTabPosition(QTabWidget::South);
  pages->setGeometry(x, 34, 350, 190);

  TGradientPanel* status = Page(*pages, "Status");
  auto* image = new TImage(status);
  image->SetPicture(StatusImage(true, 48));
  image->setGeometry(16, 16, 48, 48);
  int y = 12;
  // Four caption/value rows 22 pixels apart: y 12, 34, 56, 78. Captions are right-aligned in a
  // 60-wide column at x 90, so they end at x 150, just before the values at 152.
  for (const auto& [caption, value] :
       {std::pair{"Status:  ", "On"}, std::pair{"Caller:  ", "DESK-7"},
        std::pair{"Start:  ", "2024.5.21 09:14:03"}, std::pair{"Remain:  ", "1:2:5"}}) {
    Label(status, caption, 90, y, 60)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label(status, value, 152, y, 180);
    y += 22;
  }
  Label(status, "Parameters are incorrect.", 0, 134, 344)->setAlignment(Qt::AlignCenter);
  // These names must match the object names main gives the actions, since findChild finds an
  // action only by that name.
  Button(status, QRect(16, 80, 36, 36), actions.findChild<TAction*>("ActConnect"));
  Button(status, QRect(56, 80, 36, 36), actions.findChild<TAction*>("ActDisConnect"));

  TGradientPanel* options = Page(*pages, "Options");
  auto* server = new TRadioButton(options);
  server->setText("As Server");
  server->setGeometry(16, 10, 100, 22);
  server->SetColor(clBtnFace);
  server->setChecked(true);
  auto* client = new TRadioButton(options);
  client->setText("As Client");
  client->setGeometry(130, 10, 100, 22);
  client->SetColor(clBtnFace);
  // Both radio buttons get an entry in the appearance's redraw controls, each entry naming its
  // button.
  for (QWidget* radio : {static_cast<QWidget*>(server), static_cast<QWidget*>(client)}) {
    appearance.RedrawControls()->Add().SetControl(radio);
  }
  auto* entries = new TComboBox(options);
  entries->SetItems({"Office line", "Backup line"});
  entries->setCurrentIndex(0);
  entries->setGeometry(16, 40, 150, 24);
  auto* user = new TEdit(options);
  user->setText("dialer");
  user->setGeometry(16, 70, 150, 24);
  auto* password = new TEdit(options);
  password->SetPasswordChar("*");
  password->setText("secret");
  password->setGeometry(16, 100, 150, 24);
  Label(options, "Monthly begin day  ", 180, 42, 120);
  auto* day = new TComboBox(options);
  QStringList days;
  for (int d = 1; d <= 31; ++d)
    days.append(QString::number(d));
  day->SetItems(days);
  // Items start at "1", so index 20 selects "21".
  day->setCurrentIndex(20);
  day->setGeometry(290, 40, 46, 24);

  TGradientPanel* logs = Page(*pages, "Logs");
  auto* list = new TListView(logs);
  list->setGeometry(6, 6, 332, 104);
  for (const char* caption : {"Date", "Caller", "Times"}) {
    TListColumn& column = list->Columns()->Add();
    column.SetCaption(caption);
    // The caption is turned into a QString so that text, not pointers, is compared. Date gets 150
    // and the others 90 each, 330 in all, inside the 332-wide list.
    column.SetWidth(caption == QString("Date") ? 150 : 90);
  }
  list->AddItem("2024.5.20 18:02:11", {"DESK-7", "0:42:10"});
  list->AddItem("2024.5.21 09:14:03", {"SERVER", "1:2:5"});
  // The list's entry also records clWindow as its transparent colour.
  TRedrawControl& listItem = appearance.RedrawControls()->Add();
  listItem.SetTransparentColor(clWindow);
  listItem.SetControl(list);
  Label(logs, "Total times: 1:44:15", 8, 116, 200);
  // A transparent strip at the page's lower right holds the Load button. The button sits at x 40
  // inside the strip, which puts it at x 270 to 334 on the page.
  auto* strip = new TGradientPanel(logs);
  strip->SetBevelOuter(bvNone);
  strip->SetTransparent(true);
  strip->setGeometry(230, 112, 110, 40);
  auto* load = Button(strip, QRect(40, 2, 64, 36), actions.findChild<TAction*>("ActLoad"));
  load->SetLayout(blGlyphLeft);
  // The page control itself gets an entry too, added after every entry for its children.
  appearance.RedrawControls()->Add().SetControl(pages);
  // `shown` picks which tab this copy displays: 0 Status, 1 Options, 2 Logs.
  pages->setCurrentIndex(shown);
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  // The form's width fits three page controls at x 8, 366 and 724, the last ending at 1074.
  TForm form;
  form.setObjectName("GalleryForm");
  form.setWindowTitle("Nimbrel components");
  form.resize(1092, 300);

  auto* background = new TGradientPanel(&form);
  background->setGeometry(0, 0, 1092, 300);
  background->SetBevelOuter(bvNone);
  background->SetBackgroundMode(TGradientPanel::bkmGradientHorz);
  background->SetGradientBeginColor(clTeal);
  background->SetGradientEndColor(clSkyBlue);

  // Glyphs are added in the same order as `names` below, so image index i is the glyph of action
  // i, e.g. index 4, Load, for ActLoad.
  auto* glyphs = new TImageList(&form);
  for (auto kind : {TGlyphKind::Close, TGlyphKind::Hide, TGlyphKind::Connect,
                    TGlyphKind::Disconnect, TGlyphKind::Load}) {
    glyphs->Add(GlyphImage(kind, 16));
  }
  auto* actions = new TActionList(&form);
  actions->SetImages(glyphs);
  const char* names[] = {"actClose", "ActHide", "ActConnect", "ActDisConnect", "ActLoad"};
  const char* hints[] = {"Exit", "Hide", "Connect", "Disconnect", "Load..."};
  // The bound 5 matches both arrays and the five glyphs. Only Load gets text, which its button
  // shows beside the glyph (blGlyphLeft).
  for (int i = 0; i < 5; ++i) {
    auto* action = new TAction(*actions);
    action->setObjectName(names[i]);
    action->setToolTip(hints[i]);
    action->SetImageIndex(i);
    if (i == 4)
      action->setText("&Load...");
  }
  // The lambda holds `form` by reference; that is valid because the form lives until main returns.
  actions->findChild<TAction*>("actClose")->OnExecute = [&](QObject*) { form.close(); };

  auto* caption = Label(background, "Nimbrel.ver 1.0", 12, 8, 200);
  caption->Font()->SetStyle(fsBold);
  Button(background, QRect(1060, 6, 24, 24), actions->findChild<TAction*>("ActHide"));
  Button(background, QRect(1060, 268, 24, 24), actions->findChild<TAction*>("actClose"));

  auto* appearance = new TOrvAppearance(&form);
  // The page index sets both the x position and which tab that control shows.
  for (int page = 0; page < 3; ++page)
    Pages(background, 8 + page * 358, *appearance, *actions, page);

  // The tray icon's pictures and the button states, side by side at the bottom.
  auto* icons = new TImageList(&form);
  // Each tray picture is added at 16 pixels to the tray's list and shown at 32 pixels in a row at
  // y 232, 40 pixels apart.
  for (int i = 0; i < kTrayIconCount; ++i) {
    icons->Add(TrayIconImage(i, 16));
    auto* large = new TImage(background);
    large->SetPicture(TrayIconImage(i, 32));
    large->setGeometry(8 + i * 40, 232, 32, 32);
  }
  auto* disconnected = new TImage(background);
  disconnected->SetPicture(StatusImage(false, 48));
  disconnected->setGeometry(170, 228, 48, 48);
  auto* disabled = Button(background, QRect(240, 232, 36, 36), nullptr);
  // An immediately called lambda draws the Load glyph over a 16x16 image filled with clFuchsia.
  disabled->SetGlyph([&] {
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(ToQColor(clFuchsia));
    QPainter painter(&glyph);
    painter.drawImage(0, 0, GlyphImage(TGlyphKind::Load));
    return glyph;
  }());
  // Disabled so the gallery shows that state.
  disabled->setEnabled(false);
  auto* opaque = Button(background, QRect(284, 232, 90, 36), nullptr);
  // tmNone draws this button opaque, beside the transparent ones, and marks it as the default
  // button.
  opaque->SetTransparentMode(tmNone);
  opaque->SetCaption("Default");
  opaque->SetDefault(true);

  auto* menu = new TPopupMenu(&form);
  for (const char* item : {"On", "Off", "-", "Close"})
    (new TMenuItem(*menu))->SetCaption(item);
  auto* tray = new TTrayBar(&form);
  tray->SetIconList(icons);
  tray->SetHint("Nimbrel");
  tray->SetShowHint(true);
  tray->SetPopupMenu(menu);
  tray->SetCycleInterval(500);
  tray->SetCycleIcons(true);
  // Clicking the tray icon hides the form when it is shown and shows it when it is hidden.
  tray->OnClick = [&](QObject*) { form.setVisible(!form.isVisible()); };
  auto* timer = new TTimer(&form);
  timer->SetInterval(1000);
  new TOpenDialog(&form);

  // Loaded runs before ShowMainForm is asked whether to show the form.
  form.Loaded();
  if (form.ShowMainForm())
    form.show();
  // argv[1] is in seconds and may be fractional: "2.5" gives 2500 ms, and text that is not a
  // number gives 0, firing at once. The picture is grabbed before closing; a failed save only
  // warns, and the form still closes.
  if (argc > 1) {
    const QString picture = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTimer::singleShot(int(QString(argv[1]).toDouble() * 1000), &form, [&form, picture] {
      if (!picture.isEmpty() && !form.grab().save(picture))
        qWarning("ui_gallery: cannot save %s", qPrintable(picture));
      form.close();
    });
  }
  return application.exec();
}
