// The window's controls and components with their design-time properties and places:
// a 364 x 227 borderless window, a horizontal gradient behind the caption and the page
// control, each page on a vertical gradient of its own.
#include <QVBoxLayout>

#include "app/AgentMain.h"
#include "ui/ActnList.h"
#include "ui/Appearance.h"
#include "ui/Artwork.h"
#include "ui/ComCtrls.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/GradientPanel.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/OrvMLang.h"
#include "ui/OrvTraybar.h"
#include "ui/StdCtrls.h"
#include "ui/TransBitBtn.h"

namespace app {

namespace {

using namespace ui;

constexpr int kWidth = 364;
constexpr int kHeight = 227;

template <class T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

TLabel* Label(QWidget* parent, const char* name, const QString& text, QRect place,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = Named(new TLabel(parent), name);
  label->setText(text);
  label->setGeometry(place);
  label->setAlignment(alignment);
  return label;
}

// A page of the page control, filled by a vertical gradient panel that carries its
// controls.
TGradientPanel* Page(TPageControl& pages, TTabSheet*& sheet, const char* sheetName,
                     const char* panelName, const QString& caption) {
  sheet = Named(new TTabSheet(pages), sheetName);
  sheet->SetCaption(caption);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = Named(new TGradientPanel(sheet), panelName);
  panel->SetBevelOuter(bvNone);
  panel->SetBackgroundMode(TGradientPanel::bkmGradientVert);
  panel->SetGradientBeginColor(clSkyBlue);
  panel->SetGradientEndColor(clTeal);
  layout->addWidget(panel);
  return panel;
}

TTransBitBtn* Button(QWidget* parent, const char* name, QRect place, TAction* action) {
  auto* button = Named(new TTransBitBtn(parent), name);
  button->setGeometry(place);
  button->SetTransparentMode(tmAlways);
  button->SetAction(action);
  return button;
}

TAction* Action(TActionList& list, const char* name, const char* hint, int image) {
  auto* action = Named(new TAction(list), name);
  action->setToolTip(QString::fromLatin1(hint));
  action->SetImageIndex(image);
  return action;
}

}  // namespace

void TAgentMainform::CreateComponents() {
  setObjectName(QStringLiteral("AgentMainform"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(kWidth, kHeight);

  // The artwork is drawn for the density of the screen the window opens on (2 device
  // pixels to each on most current laptops), not blown up from 1x bitmaps.
  const qreal ratio = devicePixelRatioF();

  // Non-visual components first: the controls refer to them.
  imgActs = Named(new TImageList(this), "imgActs");
  for (auto kind : {TGlyphKind::Close, TGlyphKind::Hide, TGlyphKind::Connect,
                    TGlyphKind::Disconnect, TGlyphKind::Load}) {
    imgActs->Add(GlyphImage(kind, 16, ratio));
  }
  ImageList1 = Named(new TImageList(this), "ImageList1");
  for (int i = 0; i < kTrayIconCount; ++i)
    ImageList1->Add(TrayIconImage(i, 16, ratio));

  ActionList1 = Named(new TActionList(this), "ActionList1");
  ActionList1->SetImages(imgActs);
  actClose = Action(*ActionList1, "actClose", "Exit", 0);
  ActHide = Action(*ActionList1, "ActHide", "Hide", 1);
  ActConnect = Action(*ActionList1, "ActConnect", "Connect", 2);
  ActConnect->setText(QStringLiteral("On"));
  ActDisConnect = Action(*ActionList1, "ActDisConnect", "Disconnect", 3);
  ActDisConnect->setText(QStringLiteral("Off"));

  PopupMenu1 = Named(new TPopupMenu(this), "PopupMenu1");
  // "On" and "Off" are the actions' own captions; the close action has none (its button
  // shows only a glyph), so its item carries one. The desktop items came after the
  // others were named: they keep names of their own, so the language files' N3 and N4
  // still address the separator and Close.
  struct MenuEntry {
    const char* name;
    const char* caption;
    TAction* action;
    TMenuItem** item;
  };
  const MenuEntry menuItems[] = {{"N1", nullptr, ActConnect, nullptr},
                                 {"N2", nullptr, ActDisConnect, nullptr},
                                 {"mnuAutostart", "Start with the desktop", nullptr, &mnuAutostart},
                                 {"mnuNotifications", "Notifications", nullptr, &mnuNotifications},
                                 {"N3", "-", nullptr, nullptr},
                                 {"N4", "Close", actClose, nullptr}};
  for (const MenuEntry& entry : menuItems) {
    auto* item = Named(new TMenuItem(*PopupMenu1), entry.name);
    item->SetAction(entry.action);
    if (entry.caption)
      item->SetCaption(QString::fromLatin1(entry.caption));
    if (entry.item) {
      item->setCheckable(true);
      *entry.item = item;
    }
  }

  StatusTime = Named(new TTimer(this), "StatusTime");
  StatusTime->SetEnabled(false);
  StatusTime->SetInterval(1000);
  CheckTimer = Named(new TTimer(this), "CheckTimer");
  CheckTimer->SetEnabled(false);

  OpenDialog1 = Named(new TOpenDialog(this), "OpenDialog1");
  OpenDialog1->SetDefaultExt(QStringLiteral("log"));
  OpenDialog1->SetFilter(QStringLiteral("Log files|*.log"));
  OpenDialog1->SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);

  // The background: drags the window, carries the caption, the page control and the
  // hide and close buttons.
  GradientPanel1 = Named(new TGradientPanel(this), "GradientPanel1");
  GradientPanel1->setGeometry(0, 0, kWidth, kHeight);
  GradientPanel1->SetBevelOuter(bvNone);
  GradientPanel1->SetBackgroundMode(TGradientPanel::bkmGradientHorz);
  GradientPanel1->SetGradientBeginColor(clTeal);
  GradientPanel1->SetGradientEndColor(clSkyBlue);

  lblCaption = Label(GradientPanel1, "lblCaption", QString(), QRect(16, 6, 250, 20));
  lblCaption->Font()->SetStyle(fsBold);
  lblCaption->Font()->SetColor(clWhite);
  TransBitBtn2 = Button(GradientPanel1, "TransBitBtn2", QRect(kWidth - 32, 5, 24, 24), ActHide);
  TransBitBtn1 =
      Button(GradientPanel1, "TransBitBtn1", QRect(kWidth - 32, kHeight - 31, 24, 24), actClose);

  PageControl1 = Named(new TPageControl(GradientPanel1), "PageControl1");
  PageControl1->setTabPosition(QTabWidget::South);
  PageControl1->setGeometry(10, 30, kWidth - 50, kHeight - 38);

  // Status: the line's picture with the buttons under it, the session's labels beside.
  GradientPanel2 = Page(*PageControl1, TabSheet1, "TabSheet1", "GradientPanel2", "Status");
  imgConnected = Named(new TImage(GradientPanel2), "imgConnected");
  imgConnected->SetPicture(StatusImage(true, 48, ratio));
  imgConnected->setGeometry(18, 12, 48, 48);
  imgDisconnect = Named(new TImage(GradientPanel2), "imgDisconnect");
  imgDisconnect->SetPicture(StatusImage(false, 48, ratio));
  imgDisconnect->setGeometry(18, 12, 48, 48);
  btnOn = Button(GradientPanel2, "btnOn", QRect(4, 66, 40, 40), ActConnect);
  btnOff = Button(GradientPanel2, "btnOff", QRect(44, 66, 40, 40), ActDisConnect);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  TLabel** values[] = {&lblStatus, &lblDialer, &lblStart, &lblRemain};
  const char* valueNames[] = {"lblStatus", "lblDialer", "lblStart", "lblRemain"};
  const char* captions[] = {"Status:  ", "Caller:  ", "Start:  ", "Remain:  "};
  const char* captionNames[] = {"Label4", "Label1", "Label2", "Label3"};
  // The status row has room for two lines: the line service's state texts are long.
  const int rowTop[] = {4, 40, 62, 84};
  for (int row = 0; row < 4; ++row) {
    const int height = row == 0 ? 34 : 20;
    Label(GradientPanel2, captionNames[row], QString::fromLatin1(captions[row]),
          QRect(86, rowTop[row], 64, height), right);
    *values[row] =
        Label(GradientPanel2, valueNames[row], QString(), QRect(150, rowTop[row], 154, height));
  }
  lblStatus->setWordWrap(true);
  lblError = Label(GradientPanel2, "lblError", QString(), QRect(4, 106, 298, 20), Qt::AlignCenter);
  lblError->Font()->SetColor(clMaroon);

  // Options: the role, and what only a server needs.
  GradientPanel3 = Page(*PageControl1, TabSheet2, "TabSheet2", "GradientPanel3", "Options");
  edtServer = Named(new TRadioButton(GradientPanel3), "edtServer");
  edtServer->setText(QStringLiteral("As Server"));
  edtServer->setGeometry(14, 6, 110, 22);
  edtServer->setChecked(true);
  edtClient = Named(new TRadioButton(GradientPanel3), "edtClient");
  edtClient->setText(QStringLiteral("As Client"));
  edtClient->setGeometry(150, 6, 110, 22);
  const char* fieldCaptions[] = {"Entry", "User name", "Password"};
  for (int row = 0; row < 3; ++row) {
    Label(GradientPanel3, QStringLiteral("Label%1").arg(row + 5).toLatin1().constData(),
          QString::fromLatin1(fieldCaptions[row]), QRect(14, 34 + row * 25, 80, 22));
  }
  edtEntries = Named(new TComboBox(GradientPanel3), "edtEntries");
  edtEntries->setGeometry(96, 34, 196, 22);
  edtUsername = Named(new TEdit(GradientPanel3), "edtUsername");
  edtUsername->setGeometry(96, 59, 196, 22);
  edtPassword = Named(new TEdit(GradientPanel3), "edtPassword");
  edtPassword->SetPasswordChar(QStringLiteral("*"));
  edtPassword->setGeometry(96, 84, 196, 22);
  // The dial parameters hold 256 bytes of each; longer text could not be dialed as typed.
  edtUsername->setMaxLength(256);
  edtPassword->setMaxLength(256);
  lblDay = Label(GradientPanel3, "lblDay", QStringLiteral("Monthly begin day  "),
                 QRect(14, 112, 130, 22));
  edtDay = Named(new TComboBox(GradientPanel3), "edtDay");
  QStringList days;
  for (int day = 1; day <= 31; ++day)
    days.append(QString::number(day));
  edtDay->SetItems(days);
  edtDay->setCurrentIndex(20);
  edtDay->setGeometry(150, 112, 56, 22);

  // Logs: the sessions of the loaded month and their total.
  GradientPanel4 = Page(*PageControl1, TabSheet3, "TabSheet3", "GradientPanel4", "Logs");
  ListView1 = Named(new TListView(GradientPanel4), "ListView1");
  ListView1->setGeometry(6, 6, 294, 96);
  const std::pair<const char*, int> columns[] = {{"Date", 142}, {"Caller", 84}, {"Times", 60}};
  for (const auto& [caption, width] : columns) {
    TListColumn& column = ListView1->Columns()->Add();
    column.SetCaption(QString::fromLatin1(caption));
    column.SetWidth(width);
  }
  lblTotalTimes = Label(GradientPanel4, "lblTotalTimes", QString(), QRect(8, 108, 190, 22));
  TransBitBtn3 = Named(new TTransBitBtn(GradientPanel4), "TransBitBtn3");
  TransBitBtn3->setGeometry(210, 106, 90, 26);
  TransBitBtn3->SetTransparentMode(tmAlways);
  TransBitBtn3->SetLayout(blGlyphLeft);
  TransBitBtn3->SetGlyph(GlyphImage(TGlyphKind::Load, 16, ratio));
  TransBitBtn3->SetCaption(QStringLiteral("Load..."));

  OrvAppearance1 = Named(new TOrvAppearance(this), "OrvAppearance1");
  for (QWidget* control : std::initializer_list<QWidget*>{edtServer, edtClient, PageControl1}) {
    TRedrawControl& item = OrvAppearance1->RedrawControls()->Add();
    item.SetTransparentColor(clBtnFace);
    item.SetControl(control);
  }
  TRedrawControl& listItem = OrvAppearance1->RedrawControls()->Add();
  listItem.SetTransparentColor(clWindow);
  listItem.SetControl(ListView1);

  TrayBar1 = Named(new TTrayBar(this), "TrayBar1");
  TrayBar1->SetIconList(ImageList1);
  TrayBar1->SetCycleInterval(500);
  TrayBar1->SetCycleIcons(true);
  TrayBar1->SetHint(QStringLiteral("Nimbrel"));
  TrayBar1->SetShowHint(true);
  TrayBar1->SetIconIndex(2);
  TrayBar1->SetPopupMenu(PopupMenu1);

  MultiLanguage1 = Named(new TMultiLanguage(this), "MultiLanguage1");
  MultiLanguage1->SetStartChange(true);

  PageControl1->setCurrentIndex(0);
}

}  // namespace app
