/*
 * Checks the class library that the agent's forms and language files depend on. A small form with
 * named components is searched by name, and its published properties, sub-objects and collection
 * items are set through QObject::setProperty and read back through the Qt widget API. Further
 * tests cover the global form list, combo box selection across item changes, radio clicks, timer
 * intervals, menu items bound to actions, open-dialog filter conversion and the tray and glyph
 * artwork. Every test but the form-list one builds its own objects locally; that one reads the
 * process-wide list.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <set>

#include "ui/ActnList.h"
#include "ui/Artwork.h"
#include "ui/ComCtrls.h"
#include "ui/Component.h"
#include "ui/Dialogs.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"

namespace ui {
namespace {

// A form shaped like the agent's window, as far as the language files reach into it.
class TAgentMainform : public TForm {
 public:
  // Components are created with the form or the sheet as owner, so FindComponent on the form must
  // reach ListView1 even though its owner is the sheet.
  TAgentMainform() {
    label = new TLabel(this);
    label->setObjectName("lblCaption");
    auto* pages = new TPageControl(this);
    sheet = new TTabSheet(*pages);
    list = new TListView(sheet);
    list->setObjectName("ListView1");
    // Three columns, so that Items(1) in the first test is a column that exists.
    for (int i = 0; i < 3; ++i)
      list->Columns()->Add();
    day = new TComboBox(sheet);
    day->setObjectName("edtDay");
  }
  TLabel* label;
  TTabSheet* sheet;
  TListView* list;
  TComboBox* day;
};

// What the language files reach: components by name under the form, then published
// properties, sub-objects and collection items by name.
TEST(ClassLibraryTest, PublishedPropertiesAnswerToTheirNames) {
  TAgentMainform form;
  EXPECT_EQ(ClassName(&form), "TForm");  // without the namespace
  EXPECT_EQ(ClassName(form.label), "TLabel");
  EXPECT_EQ(FindComponent(&form, "LISTVIEW1"), form.list);  // names ignore case
  EXPECT_EQ(FindComponent(&form, "nothing"), nullptr);

  // setProperty returns true only when the named property exists and took the value; a form's
  // Caption lands in the Qt window title.
  ASSERT_TRUE(form.setProperty("Caption", "Nimbrel"));
  EXPECT_EQ(form.windowTitle(), "Nimbrel");
  ASSERT_TRUE(form.label->setProperty("Caption", "Status:  "));
  EXPECT_EQ(form.label->text(), "Status:  ");
  ASSERT_TRUE(form.label->setProperty("Hint", "tip"));
  EXPECT_EQ(form.label->toolTip(), "tip");

  // The TFont is taken out of the QVariant and changed in place; the change must reach the label's
  // QFont family, so the sub-object writes through to its owner.
  auto* font = form.label->property("Font").value<TFont*>();
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(font->setProperty("Name", "Serif"));
  EXPECT_EQ(form.label->font().family(), "Serif");

  // Items counts from zero here, while language-file paths count from one; item 1's caption must
  // show in the model's header for column 1.
  auto* columns = form.list->property("Columns").value<TListColumns*>();
  ASSERT_NE(columns, nullptr);
  ASSERT_TRUE(columns->Items(1)->setProperty("Caption", "Caller"));
  EXPECT_EQ(form.list->model()->headerData(1, Qt::Horizontal).toString(), "Caller");

  // Items must be set before ItemIndex: with the list 1, 2, 3, index 2 makes Text read back as 3.
  ASSERT_TRUE(form.day->setProperty("Items", QStringList{"1", "2", "3"}));
  ASSERT_TRUE(form.day->setProperty("ItemIndex", 2));
  EXPECT_EQ(form.day->property("Text").toString(), "3");
  ASSERT_TRUE(form.sheet->setProperty("Caption", "Logs"));
  EXPECT_EQ(form.sheet->Caption(), "Logs");
  ASSERT_TRUE(form.sheet->setProperty("TabVisible", false));
  EXPECT_FALSE(form.sheet->TabVisible());
  ASSERT_TRUE(form.label->setProperty("Visible", false));
  EXPECT_FALSE(form.label->property("Visible").toBool());
}

// Forms() is process-wide, so forms from other tests may come first; only the last two entries are
// checked.
TEST(ClassLibraryTest, FormsAreListedInCreationOrderWhileTheyExist) {
  auto first = std::make_unique<TForm>();
  auto second = std::make_unique<TForm>();
  const auto& forms = TForm::Forms();
  ASSERT_GE(forms.size(), 2);
  EXPECT_EQ(forms[forms.size() - 2], first.get());
  EXPECT_EQ(forms.back(), second.get());
  first.reset();
  // Destroying the first form must drop it from the list, leaving no null entry, and the second
  // form stays last.
  EXPECT_FALSE(TForm::Forms().contains(nullptr));
  EXPECT_EQ(TForm::Forms().back(), second.get());
}

TEST(ClassLibraryTest, ComboBoxKeepsTheSelectedTextWhenItsItemsChange) {
  TComboBox box;
  // Nothing is chosen after the first SetItems; once Home is chosen, a new list that still holds
  // Home keeps it chosen, and a list without it leaves the index at -1.
  box.SetItems({"Office", "Home"});
  EXPECT_EQ(box.currentIndex(), -1);  // nothing chosen yet
  box.setCurrentIndex(1);
  box.SetItems({"Backup", "Home", "Office"});
  EXPECT_EQ(box.currentText(), "Home");
  box.SetItems({"Backup"});
  EXPECT_EQ(box.currentIndex(), -1);
}

TEST(ClassLibraryTest, RadioButtonClickRunsWhenItBecomesChecked) {
  TRadioButton radio;
  int clicks = 0;
  radio.OnClick = [&](QObject*) { ++clicks; };
  // Checking through the property system runs OnClick once; unchecking runs no click.
  radio.setProperty("Checked", true);
  radio.setChecked(false);
  EXPECT_EQ(clicks, 1);
}

TEST(ClassLibraryTest, TimerWithZeroIntervalNeverFires) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](QObject*) { ++ticks; };
  // A zero interval must keep the timer idle for 20 ms; a 2 ms interval must then tick at least
  // twice within 2 s, and disabling must stop further ticks.
  timer.SetInterval(0);
  QTest::qWait(20);
  EXPECT_EQ(ticks, 0);
  timer.SetInterval(2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 1; }, 2000));
  timer.SetEnabled(false);
  const int stopped = ticks;
  QTest::qWait(20);
  EXPECT_EQ(ticks, stopped);
}

TEST(ClassLibraryTest, MenuItemRunsItsHandlerOrElseItsAction) {
  TActionList actions;
  TAction action(actions);
  action.setText("Connect");
  int executed = 0;
  action.OnExecute = [&](QObject*) { ++executed; };
  TPopupMenu menu;
  TMenuItem item(menu);
  // Bound to an action, the item takes over the action's text and enabled state, and follows them
  // when they change.
  item.SetAction(&action);
  EXPECT_EQ(item.text(), "Connect");
  action.setText("On");
  EXPECT_EQ(item.text(), "On");  // follows the action
  // With no OnClick, Click runs the action's OnExecute, but only while the action is enabled.
  item.Click();
  EXPECT_EQ(executed, 1);
  action.setEnabled(false);
  EXPECT_FALSE(item.isEnabled());
  item.Click();
  EXPECT_EQ(executed, 1);  // a disabled action does not run
  int handled = 0;
  item.OnClick = [&](QObject*) { ++handled; };
  // Once OnClick is set, it runs even though the item is disabled by its action.
  item.Click();
  EXPECT_EQ(handled, 1);
  // A caption of "-" turns the item into a separator; the Caption property still reads "-", and a
  // plain caption turns it back.
  item.SetCaption("-");
  EXPECT_TRUE(item.isSeparator());
  // Qt's styles draw a separator's text as a section title: the "-" must not show.
  EXPECT_TRUE(item.text().isEmpty());
  EXPECT_EQ(item.property("Caption").toString(), "-");
  item.SetCaption("Close");
  EXPECT_FALSE(item.isSeparator());
  EXPECT_EQ(item.text(), "Close");
}

// The close item carries its own caption: its action has none, and a change of the
// action (a translated hint) must not take the item's caption away.
TEST(ClassLibraryTest, MenuItemKeepsItsOwnCaptionWhenItsActionChanges) {
  TActionList actions;
  TAction action(actions);
  TPopupMenu menu;
  TMenuItem item(menu);
  item.SetAction(&action);
  item.SetCaption("Close");
  // A tooltip change on the action reaches the item but leaves its own caption, as does disabling
  // after the caption came in through setProperty.
  action.setToolTip("Exit");
  EXPECT_EQ(item.text(), "Close");
  EXPECT_EQ(item.toolTip(), "Exit");
  item.setProperty("Caption", "Quit");  // as a language file sets it
  action.setEnabled(false);
  EXPECT_EQ(item.text(), "Quit");
}

TEST(ClassLibraryTest, OpenDialogFilterBecomesQtNameFilters) {
  TOpenDialog dialog;
  // The filter holds description|patterns pairs joined by "|". Each pair becomes "description
  // (patterns)", with ";" turned into spaces, and the pairs are joined by ";;". A description with
  // no pattern gets empty parentheses.
  dialog.SetFilter("Log files|*.log");
  EXPECT_EQ(dialog.NameFilters(), "Log files (*.log)");
  dialog.SetFilter("Logs|*.log;*.txt|All|*");
  EXPECT_EQ(dialog.NameFilters(), "Logs (*.log *.txt);;All (*)");
  dialog.SetFilter("dangling|");
  EXPECT_EQ(dialog.NameFilters(), "dangling ()");
}

TEST(ArtworkTest, TrayIconsDifferAndGlyphEdgesAreHard) {
  std::set<qint64> distinct;
  for (int i = 0; i < kTrayIconCount; ++i) {
    // Each tray icon index must give its own 16x16 image, compared by a hash of the raw pixel
    // bytes.
    const QImage icon = TrayIconImage(i, 16);
    EXPECT_EQ(icon.size(), QSize(16, 16));
    distinct.insert(qint64(
        qHash(QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()))));
  }
  EXPECT_EQ(distinct.size(), std::size_t(kTrayIconCount));
  for (auto kind : {TGlyphKind::Close, TGlyphKind::Hide, TGlyphKind::Connect,
                    TGlyphKind::Disconnect, TGlyphKind::Load}) {
    // Every glyph pixel must be fully transparent or fully opaque, there must be more than 8
    // opaque pixels, and the bottom-left pixel must be transparent.
    const QImage glyph = GlyphImage(kind, 16);
    int opaque = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int alpha = qAlpha(glyph.pixel(x, y));
        ASSERT_TRUE(alpha == 0 || alpha == 255);
        opaque += alpha == 255;
      }
    }
    EXPECT_GT(opaque, 8);
    EXPECT_EQ(qAlpha(glyph.pixel(0, 15)), 0);  // the corner a button keys on is empty
  }
}

}  // namespace
}  // namespace ui
