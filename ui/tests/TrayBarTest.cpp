/*
 * Tests TTrayBar through the notify-icon records it passes to the shell, read back with
 * LastNotifyIconCall, NotifyIconShown and the balloon accessors. It covers icon add, modify and
 * delete, tips cut to whole characters in the system code page, one-shot balloons, icon-index
 * clamping and cycling, mouse messages turned into events, popup menu and default-item handling,
 * minimise-to-tray and owner checks. The fixture's form owns both the tray and a four-colour image
 * list. Shell replays a mouse message through the window recorded in the last call, so a test must
 * call Loaded (or otherwise add the icon) before using it.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <memory>

#include "base/Exceptions.h"
#include "platform/CodePage.h"
#include "ui/Forms.h"
#include "ui/OrvTraybar.h"

namespace ui {
namespace {

// These colours are in list order, so ShownColor for index i can be compared with kIconColors[i].
const std::vector<QColor> kIconColors{Qt::red, Qt::green, Qt::blue, Qt::yellow};

QImage Solid(const QColor& color) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// The colour of the icon the shell was last given; invalid when it has none.
QColor ShownColor() {
  const auto call = LastNotifyIconCall();
  if (!call || call->data.hIcon.isNull())
    return QColor();
  // The images are solid, so the centre pixel of the 16x16 pixmap gives the icon's colour.
  return call->data.hIcon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

std::string ShownTip() {
  const auto call = LastNotifyIconCall();
  // strnlen is bounded by 64, so a tip with no terminating zero is still read only to the end of
  // the field.
  return call ? std::string(call->data.szTip, strnlen(call->data.szTip, 64)) : "<none>";
}

class TrayBarTest : public ::testing::Test {
 protected:
  TrayBarTest() {
    tray = new TTrayBar(&form);
    icons = new TImageList(&form);
    for (const QColor& color : kIconColors)
      icons->Add(Solid(color));
  }

  // Sends the component's window what the shell sends on a mouse action.
  void Shell(std::uint32_t mouseMessage) {
    const auto call = LastNotifyIconCall();
    ASSERT_TRUE(call.has_value());
    // Passes the callback message, icon id and mouse message to the window object in the record,
    // the way the shell would.
    call->data.Wnd->Perform(call->data.uCallbackMessage, call->data.uID, mouseMessage);
  }

  void RecordEvents() {
    tray->OnMouseDown = [this](QObject*, TMouseButton b, TShiftState, int, int) {
      events.push_back(b == mbLeft ? "down-left" : b == mbRight ? "down-right" : "down-middle");
    };
    tray->OnMouseUp = [this](QObject*, TMouseButton b, TShiftState, int, int) {
      events.push_back(b == mbLeft ? "up-left" : b == mbRight ? "up-right" : "up-middle");
    };
    tray->OnClick = [this](QObject*) { events.push_back("click"); };
    tray->OnDblClick = [this](QObject*) { events.push_back("dblclick"); };
  }

  TForm form;
  TTrayBar* tray;
  TImageList* icons;
  std::vector<std::string> events;
};

TEST_F(TrayBarTest, RecordCarriesTheFixedFields) {
  tray->Loaded();
  const auto call = LastNotifyIconCall();
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->message, NIM_ADD);
  EXPECT_EQ(call->data.uID, 1u);
  EXPECT_EQ(call->data.uFlags, 7u);
  EXPECT_EQ(call->data.uCallbackMessage, 0x0800u);
  EXPECT_TRUE(NotifyIconShown(call->data.Wnd, 1));
}

TEST_F(TrayBarTest, IconIsAddedOnLoadAndRemovedWhenHiddenOrDestroyed) {
  tray->Loaded();
  const TNotifyIconWindow* window = LastNotifyIconCall()->data.Wnd;
  EXPECT_TRUE(tray->IconVisible());
  tray->SetIconVisible(false);
  EXPECT_FALSE(NotifyIconShown(window, 1));
  EXPECT_FALSE(tray->IconVisible());
  // ModifyIcon fails while the icon is hidden.
  EXPECT_FALSE(tray->ModifyIcon());  // nothing there to change
  tray->SetIconVisible(true);
  EXPECT_TRUE(NotifyIconShown(window, 1));
  // The tray is a child of the form, and deleting it directly removes its icon with NIM_DELETE.
  delete tray;
  EXPECT_FALSE(NotifyIconShown(window, 1));
  EXPECT_EQ(LastNotifyIconCall()->message, NIM_DELETE);
}

TEST_F(TrayBarTest, TipShowsAtMost63BytesAndOnlyWithShowHint) {
  tray->Loaded();
  const std::string hundred = std::string(60, 'a') + std::string(40, 'b');
  tray->SetHint(QString::fromStdString(hundred));
  EXPECT_EQ(ShownTip(), "");  // ShowHint is off after construction
  tray->SetShowHint(true);
  // The 64-byte tip holds at most 63 characters plus the terminating zero. Turning ShowHint off
  // then zeroes the whole field.
  EXPECT_EQ(ShownTip(), hundred.substr(0, 63));
  tray->SetShowHint(false);
  const auto call = LastNotifyIconCall();
  EXPECT_TRUE(std::all_of(std::begin(call->data.szTip), std::end(call->data.szTip),
                          [](char c) { return c == 0; }));
}

TEST_F(TrayBarTest, TipIsNeverCutInsideACharacter) {
  tray->SetShowHint(true);
  tray->SetHint(QString(40, QChar(0x00E9)));  // two bytes each in the 8-bit form
  // 40 characters of two bytes make 80 bytes. A 32nd character would need bytes 63 and 64, so the
  // tip stops at 31 characters, which is 62 bytes.
  EXPECT_EQ(ShownTip(), QString(31, QChar(0x00E9)).toLocal8Bit().toStdString());
}

TEST_F(TrayBarTest, TipIsWrittenInTheSystemCodePage) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  tray->SetShowHint(true);
  tray->SetHint(QStringLiteral(u"\u8FDE\u63A5"));  // "connect" in Chinese
  const std::string shown = ShownTip();
  platform::SetSystemCodePage("");
  EXPECT_EQ(shown, "\xC1\xAC\xBD\xD3");
}

// The hint may carry a caller's name from the bus, of any length: the tip is cut from the
// front of the text, however much follows.
TEST_F(TrayBarTest, TipOfAVeryLongHintIsItsFirstWholeCharacters) {
  struct Case {
    const char* codePage;
    std::string tip;
  };
  // "a", then 16 Mi times a character of three bytes in UTF-8 and two in GBK.
  QString hint(1 << 24, QChar(0x4E2D));
  hint.prepend(QLatin1Char('a'));
  std::string utf8Tip = "a", gbkTip = "a";
  // In UTF-8: 1 + 3 * 20 = 61 bytes, and a 21st character would reach 64, over 63. In GBK: 1 + 2 *
  // 31 = 63 bytes exactly.
  for (int i = 0; i < 20; ++i)
    utf8Tip += "\xE4\xB8\xAD";
  for (int i = 0; i < 31; ++i)
    gbkTip += "\xD6\xD0";
  tray->SetShowHint(true);
  for (const Case& c : {Case{"UTF-8", utf8Tip}, Case{"GBK", gbkTip}}) {
    ASSERT_TRUE(platform::SetSystemCodePage(c.codePage));
    tray->SetHint(hint);
    EXPECT_EQ(ShownTip(), c.tip) << c.codePage;
  }
  platform::SetSystemCodePage("");
}

// A notification may carry an error text or a caller's name from the bus: the texts are
// cut to whole characters within the record's fields, and the balloon is shown once,
// not again with the icon's next change.
TEST_F(TrayBarTest, BalloonIsShownOnceWithItsTextsCutToWholeCharacters) {
  tray->Loaded();
  const std::uint64_t before = NotifyIconBalloonCount();
  // The title of 100 characters is cut to 63. The text of 300 two-byte characters is cut to 127,
  // since 254 bytes fit in 255 and 128 characters would not.
  ASSERT_TRUE(tray->ShowBalloonHint(QString(100, QLatin1Char('t')), QString(300, QChar(0x00E9)),
                                    NIIF_WARNING));
  EXPECT_EQ(NotifyIconBalloonCount(), before + 1);
  const auto balloon = LastNotifyIconBalloon();
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->Title, QString(63, QLatin1Char('t')));
  EXPECT_EQ(balloon->Text, QString(127, QChar(0x00E9)));  // two bytes each: 254 of 255
  EXPECT_EQ(balloon->InfoFlags, NIIF_WARNING);
  EXPECT_EQ(balloon->Wnd, LastNotifyIconCall()->data.Wnd);
  EXPECT_EQ(balloon->uID, 1u);

  tray->SetHint(QStringLiteral("next"));
  // The next change does not carry NIF_INFO, so the balloon is not shown again.
  EXPECT_EQ(LastNotifyIconCall()->data.uFlags & NIF_INFO, 0u);
  EXPECT_EQ(NotifyIconBalloonCount(), before + 1);

  // An empty text shows nothing; an icon that is not there shows no balloon.
  EXPECT_TRUE(tray->ShowBalloonHint(QStringLiteral("title"), QString(), NIIF_INFO));
  tray->SetIconVisible(false);
  EXPECT_FALSE(tray->ShowBalloonHint(QStringLiteral("title"), QStringLiteral("text"), NIIF_INFO));
  EXPECT_EQ(NotifyIconBalloonCount(), before + 1);
}

// A caller of the shell that fills a text field to its end, with no terminating zero,
// gets that field's bytes and not one beyond.
TEST(ShellNotifyBalloonTest, AnUnterminatedFieldIsReadToItsEndOnly) {
  // A window that ignores every message, so the record has a valid target.
  struct Window : TNotifyIconWindow {
    void Perform(std::uint32_t, std::uintptr_t, std::intptr_t) override {}
  } window;
  TNotifyIconDataA data;
  data.Wnd = &window;
  data.uID = 7;
  ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, data));
  data.uFlags = NIF_INFO;
  // Both fields are filled to the end with no zero. The reader gives back exactly 256 and 64
  // characters.
  std::memset(data.szInfo, 'i', sizeof data.szInfo);
  std::memset(data.szInfoTitle, 't', sizeof data.szInfoTitle);
  data.dwInfoFlags = NIIF_ERROR;
  EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, data));
  const auto balloon = LastNotifyIconBalloon();
  // Deleting before the assertions means the registration does not outlive the local window, even
  // when an assertion stops the test.
  Shell_NotifyIconA(NIM_DELETE, data);
  ASSERT_TRUE(balloon.has_value());
  EXPECT_EQ(balloon->Text, QString(256, QLatin1Char('i')));
  EXPECT_EQ(balloon->Title, QString(64, QLatin1Char('t')));
  EXPECT_EQ(balloon->Wnd, &window);
  EXPECT_EQ(balloon->uID, 7u);
}

TEST_F(TrayBarTest, IconIndexIsClampedToTheList) {
  tray->SetIconIndex(2);
  // Without a list, the index reads 0 whatever was set.
  EXPECT_EQ(tray->IconIndex(), 0);  // no list yet
  tray->SetIconList(icons);
  struct Case {
    int set, reads;
  };
  // With four icons, values above 3 clamp to 3 and negative values clamp to 0. The shown icon
  // follows the clamped index.
  for (const Case& c : {Case{10, 3}, Case{1, 1}, Case{3, 3}, Case{-5, 0}}) {
    tray->SetIconIndex(c.set);
    EXPECT_EQ(tray->IconIndex(), c.reads) << c.set;
    EXPECT_EQ(ShownColor(), kIconColors[c.reads]) << c.set;
  }
}

TEST_F(TrayBarTest, DestroyedIconListIsForgotten) {
  tray->SetIconList(icons);
  tray->SetIconIndex(2);
  // Deleting the list clears both the tray's pointer and its index.
  delete icons;
  EXPECT_EQ(tray->IconList(), nullptr);
  EXPECT_EQ(tray->IconIndex(), 0);
  tray->CycleStep();  // no list: nothing happens
}

TEST_F(TrayBarTest, CyclingStepsThroughTheListAndWraps) {
  tray->Loaded();
  tray->SetIconList(icons);
  tray->SetIconIndex(2);
  std::vector<int> nextIndexes;
  tray->OnCycle = [&](QObject*, int next) { nextIndexes.push_back(next); };
  tray->SetCycleIcons(true);
  EXPECT_EQ(tray->IconIndex(), 0);  // switching on restarts at the first icon
  std::vector<QColor> shown;
  for (int tick = 0; tick < 5; ++tick) {
    // Each step moves to the next index and passes it to OnCycle. After 3 it wraps to 0.
    tray->CycleStep();
    shown.push_back(ShownColor());
  }
  EXPECT_EQ(nextIndexes, (std::vector<int>{1, 2, 3, 0, 1}));
  EXPECT_EQ(shown, (std::vector<QColor>{kIconColors[1], kIconColors[2], kIconColors[3],
                                        kIconColors[0], kIconColors[1]}));
  tray->SetCycleIcons(false);
  EXPECT_EQ(tray->IconIndex(), 1);  // switching off leaves the icon in place
}

TEST_F(TrayBarTest, CycleTimerRunsOnlyWithAnInterval) {
  tray->SetIconList(icons);
  int steps = 0;
  tray->OnCycle = [&](QObject*, int) { ++steps; };
  tray->SetCycleIcons(true);
  QTest::qWait(30);
  // While the interval is 0, the cycle timer does not run, so no step is taken.
  EXPECT_EQ(steps, 0);  // interval 0 never fires
  tray->SetCycleInterval(5);
  // At 5 ms, three steps should arrive well within the 2-second bound. After cycling is switched
  // off, no further step arrives within 30 ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return steps >= 3; }, 2000));
  tray->SetCycleIcons(false);
  const int stopped = steps;
  QTest::qWait(30);
  EXPECT_EQ(steps, stopped);
}

TEST_F(TrayBarTest, MouseMessagesBecomeEventsInOrder) {
  tray->Loaded();
  RecordEvents();
  Shell(WM_LBUTTONDOWN);
  Shell(WM_LBUTTONUP);
  // A left press then release gives down, click and up, in that order. The click comes before up.
  EXPECT_EQ(events, (std::vector<std::string>{"down-left", "click", "up-left"}));
  events.clear();
  Shell(WM_LBUTTONUP);  // no press before it: no click
  Shell(WM_MBUTTONDOWN);
  Shell(WM_MBUTTONUP);
  Shell(WM_RBUTTONDOWN);
  Shell(WM_RBUTTONUP);
  EXPECT_EQ(events, (std::vector<std::string>{"up-left", "down-middle", "up-middle", "down-right",
                                              "up-right"}));
}

class TrayMenuTest : public TrayBarTest {
 protected:
  // Four items, with both 1 and 3 marked default. Loaded is called after SetPopupMenu, so there is
  // a record for Shell to replay.
  TrayMenuTest() {
    menu = new TPopupMenu(&form);
    for (int i = 0; i < 4; ++i) {
      auto* item = new TMenuItem(*menu);
      item->SetCaption(QString("Item %1").arg(i));
      item->OnClick = [this, i](QObject*) { clickedItems.push_back(i); };
    }
    menu->Items(1)->SetDefault(true);
    menu->Items(3)->SetDefault(true);
    tray->SetPopupMenu(menu);
    tray->Loaded();
    RecordEvents();
  }
  // Hides a menu the test may have opened. menu is null when the test has already deleted it.
  ~TrayMenuTest() override {
    if (menu != nullptr)
      menu->hide();
  }

  TPopupMenu* menu;
  std::vector<int> clickedItems;
};

TEST_F(TrayMenuTest, DoubleClickClicksTheLowestIndexedDefaultItem) {
  Shell(WM_LBUTTONDBLCLK);
  EXPECT_EQ(events, std::vector<std::string>{"dblclick"});
  // Of the two default items, only the lower-indexed one, item 1, is clicked.
  EXPECT_EQ(clickedItems, std::vector<int>{1});
}

TEST_F(TrayMenuTest, DoubleClickWithLeftPopupClicksNoItem) {
  tray->SetLeftPopup(true);
  Shell(WM_LBUTTONDBLCLK);
  // With LeftPopup set, a double click fires no default item.
  EXPECT_TRUE(clickedItems.empty());
}

TEST_F(TrayMenuTest, RightButtonOpensTheMenuForThisComponent) {
  Shell(WM_RBUTTONDOWN);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->PopupComponent(), tray);
}

TEST_F(TrayMenuTest, MenuWithoutAutoPopupStaysClosed) {
  menu->SetAutoPopup(false);
  Shell(WM_RBUTTONDOWN);
  Shell(WM_LBUTTONDBLCLK);
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(clickedItems.empty());
}

TEST_F(TrayMenuTest, DisabledComponentIgnoresTheShell) {
  tray->SetEnabled(false);
  // While disabled, every mouse message is ignored, including move.
  for (auto message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                       WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEMOVE}) {
    Shell(message);
  }
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(clickedItems.empty());
  EXPECT_FALSE(menu->isVisible());
}

TEST_F(TrayMenuTest, DestroyedMenuIsForgotten) {
  delete menu;
  menu = nullptr;
  EXPECT_EQ(tray->PopupMenu(), nullptr);
  Shell(WM_RBUTTONDOWN);
  Shell(WM_LBUTTONDBLCLK);
  // After the menu is deleted, the right press and the double click still raise the tray's own
  // events.
  EXPECT_EQ(events, (std::vector<std::string>{"down-right", "dblclick"}));
}

TEST_F(TrayBarTest, MinimizingHidesTheFormToTheTray) {
  tray->SetMinimizeToTray(true);
  tray->Loaded();
  // The icon is hidden first so the test can check that minimising shows it again.
  tray->SetIconVisible(false);
  form.show();
  form.ShowWindow(TShowCommand::Minimize);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 2000));
  EXPECT_TRUE(tray->IconVisible());
  EXPECT_TRUE(NotifyIconShown(LastNotifyIconCall()->data.Wnd, 1));
}

TEST_F(TrayBarTest, StartMinimizedKeepsTheFormHidden) {
  tray->SetStartMinimized(true);
  form.show();
  // With StartMinimized, the form's Loaded hides it again after show, and ShowMainForm reports
  // false.
  form.Loaded();
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.ShowMainForm());
  EXPECT_TRUE(tray->IconVisible());
}

TEST(TrayBarOwnerTest, OwnerMustBeAWidget) {
  QObject notAForm;
  // An owner that is a QObject but not a widget makes the constructor throw EConvertError. A null
  // owner is accepted.
  EXPECT_THROW(TTrayBar tray(&notAForm), base::EConvertError);
  EXPECT_NO_THROW(TTrayBar tray(nullptr));
}

}  // namespace
}  // namespace ui
