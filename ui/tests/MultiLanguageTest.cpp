// The language switch on real forms: files written by each test, forms shown offscreen,
// string-table texts loaded through the intercepted LoadStringA.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPointer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/OrvApiHook.h"
#include "platform/user32/StringTable.h"
#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/OrvMLang.h"
#include "ui/StdCtrls.h"
#include "ui/langfile/LangFileReader.h"
#include "ui/langfile/LocaleId.h"

namespace ui {

// The main window's shape, as far as the language files address it.
class TAgentMainform : public TForm {
  Q_OBJECT

 public:
  TAgentMainform() {
    lblCaption = new TLabel(this);
    lblCaption->setObjectName("lblCaption");
    // The caption is set up front, so a test can see whether a translation replaced it.
    lblCaption->setText("Nimbrel");
    Label1 = new TLabel(this);
    Label1->setObjectName("Label1");
    ListView1 = new TListView(this);
    ListView1->setObjectName("ListView1");
    // Columns are captioned with their numbers.
    for (int i = 1; i <= 300; ++i)
      ListView1->Columns()->Add().SetCaption(QString::number(i));
    ComboBox1 = new TComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
  }

  TLabel* lblCaption;
  TLabel* Label1;
  TListView* ListView1;
  TComboBox* ComboBox1;
};

// Q_OBJECT gives this form its own class name, so entries for TAgentMainform do not reach it.
class TOtherForm : public TForm {
  Q_OBJECT
};

namespace {

// String resources registered for this module, which LoadStringA on ThisModule returns. .R entries
// in a language file match them by text, case ignored, so 40001 and 40002 both take the Disconnect
// entry.
constexpr platform::StringResource kTexts[] = {
    {40001, "Disconnect"}, {40002, "DISCONNECT"}, {40003, "Off"}, {40004, "Connecting"}};
const platform::StringTableRegistration kRegistration(platform::ThisModule(), kTexts);

std::string Load(unsigned id, int size = 64) {
  // The buffer is filled with X past what LoadStringA may write, so checking the byte at the
  // returned length proves the text was null-terminated.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, 'X');
  const int length = LoadStringA(platform::ThisModule(), id, buffer.data(), size);
  EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

class MultiLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test runs with the system default language set to 1033, reset to 0 in TearDown, and
    // with a directory of its own named by process id.
    SetSystemDefaultLangId(1033);
    directory =
        std::filesystem::temp_directory_path() / ("nimbrel-mlang-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
  }

  void TearDown() override {
    // Forms go first. A language component owned by one of them goes with it, leaving the QPointer
    // null, and deleting null does nothing.
    forms.clear();
    delete language.data();
    EndMultiLanguage();
    SetSystemDefaultLangId(0);
    std::filesystem::remove_all(directory);
  }

  // The language component on `owner` reading `text` as its file.
  TMultiLanguage& UseLanguageFile(const std::string& text, QObject* owner = nullptr,
                                  bool startChange = false) {
    const std::filesystem::path file = directory / "test.Lang";
    // Written in binary mode, so the \r\n line ends reach the reader exactly as given.
    std::ofstream(file, std::ios::binary) << text;
    language = new TMultiLanguage(owner);
    language->SetLangFile(QString::fromStdString(file.string()));
    language->SetStartChange(startChange);
    return *language;
  }

  template <class Form>
  Form& Create() {
    // The form is kept in forms, so TearDown destroys it; the caller gets a reference only.
    auto form = std::make_unique<Form>();
    Form& created = *form;
    forms.push_back(std::move(form));
    return created;
  }

  std::filesystem::path directory;
  std::vector<std::unique_ptr<TForm>> forms;
  // Gone already when its owner form went.
  QPointer<TMultiLanguage> language;
};

TEST_F(MultiLanguageTest, TheMainFormTakesTheFilesLanguageAtItsFirstShow) {
  TAgentMainform& form = Create<TAgentMainform>();
  UseLanguageFile(
      ".Define\r\n2052=Chinese\r\n\r\n.L2052(TAgentMainform\\lblCaption\\Caption)(Zhong)\r\n",
      &form, true);

  // With StartChange set, this call only records the file's first defined language, 2052, as
  // StartLangId and leaves the form alone; the switch happens at the form's first show.
  SetLanguage(1033, QString());  // what the creation handler does
  EXPECT_EQ(form.lblCaption->text(), "Nimbrel");
  EXPECT_FALSE(TranslatedForms().contains(&form));
  EXPECT_EQ(MultiLanguageInstance()->StartLangId, 2052);

  form.show();
  EXPECT_EQ(form.lblCaption->text(), "Zhong");
  EXPECT_EQ(CurrentLangId(), 2052);
  EXPECT_TRUE(TranslatedForms().contains(&form));
}

TEST_F(MultiLanguageTest, StartLangIdStaysTheSystemsWhenTheFilesDefineIt) {
  TAgentMainform& form = Create<TAgentMainform>();
  // When the file also defines the system's 1033, StartLangId stays 1033 even though 2052 is
  // listed first.
  UseLanguageFile(".Define\r\n2052=Chinese\r\n1033=English\r\n\r\n", &form, true);
  SetLanguage(1033, QString());
  EXPECT_EQ(MultiLanguageInstance()->StartLangId, 1033);
}

struct PathCase {
  const char* title;
  std::string item;  // .L1033 entry for TAgentMainform
  bool applies;
};

// Makes gtest print a case's title rather than its raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) {
  *out << c.title;
}

class LangPathTest : public MultiLanguageTest, public ::testing::WithParamInterface<PathCase> {};

// Each case writes "New" somewhere; `applies` tells whether it may land.
TEST_P(LangPathTest, ReachesWhatThePathNames) {
  TAgentMainform& form = Create<TAgentMainform>();
  UseLanguageFile(".L1033(TAgentMainform\\" + GetParam().item + ")(New)\r\n");
  SetLanguage(1033, QString());
  // Collects every text a path could reach, so a path that writes New anywhere unexpected fails
  // too.
  QStringList texts = {form.windowTitle(), form.lblCaption->text(), FontOf(form.Label1)->Name()};
  for (int i = 0; i < form.ListView1->Columns()->Count(); ++i)
    texts.append(form.ListView1->Columns()->Columns(i)->Caption());
  EXPECT_EQ(texts.count("New"), GetParam().applies ? 1 : 0) << texts.join(",").toStdString();
}

// Backslashes separate components and sub-items, and a dot leads into a sub-object's property;
// names ignore case, and blanks and trailing backslashes are trimmed. The name generator uses the
// index because the titles contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LangPathTest,
    ::testing::Values(
        PathCase{"component property", "lblCaption\\Caption", true},
        PathCase{"component after a dot", "lblCaption.Caption", false},
        PathCase{"form property", "Caption", true},
        PathCase{"sub-object property", "Label1\\Font.Name", true},
        PathCase{"collection item", "ListView1\\Columns\\Item[2]\\Caption", true},
        PathCase{"collection item 0", "ListView1\\Columns\\Item[0]\\Caption", false},
        PathCase{"collection item 300", "ListView1\\Columns\\Item[300]\\Caption", false},
        PathCase{"collection item not a number", "ListView1\\Columns\\Item[two]\\Caption", false},
        PathCase{"unknown component", "lblNothing\\Caption", false},
        PathCase{"unknown property", "lblCaption\\Nothing", false},
        PathCase{"property case ignored", "LBLCAPTION\\caption", true},
        PathCase{"surrounding blanks and slashes", "  lblCaption\\Caption\\  ", true}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(MultiLanguageTest, ResolvesCollectionItemsByNumberFromOne) {
  TAgentMainform& form = Create<TAgentMainform>();
  QString propName;
  // Returns the object that holds the property and puts the property name in propName; Item[2] is
  // Items(1), and an unknown collection throws ELangPathError.
  EXPECT_EQ(ResolveLangPath(&form, "ListView1\\Columns\\Item[2]\\Caption", propName),
            form.ListView1->Columns()->Items(1));
  EXPECT_EQ(propName, "Caption");
  EXPECT_THROW(ResolveLangPath(&form, "ListView1\\Rows\\Item[2]\\Caption", propName),
               ELangPathError);
  EXPECT_EQ(ResolveLangPath(&form, "Label1\\Font.Name", propName), FontOf(form.Label1));
}

// Every "\\" segment names a component of the form, so a path may repeat one as often as a
// file holds it; each step must not copy what is left of the path.
TEST_F(MultiLanguageTest, ResolvesAPathOfMillionsOfSegmentsInOnePass) {
  TAgentMainform& form = Create<TAgentMainform>();
  QString path;
  // 2^21 segments of 7 characters, about 14.7 million characters, fit in the 16 Mi reserved. Each
  // Label1 segment looks Label1 up again under the form, and the walk ends on Label1 itself.
  path.reserve(16 << 20);
  for (int i = 0; i < (1 << 21); ++i)
    path += QStringLiteral("Label1\\");
  path += QStringLiteral("Caption");
  QString propName;
  EXPECT_EQ(ResolveLangPath(&form, path, propName), form.Label1);
  EXPECT_EQ(propName, "Caption");
}

TEST_F(MultiLanguageTest, AFailingItemDoesNotStopTheOthers) {
  TAgentMainform& form = Create<TAgentMainform>();
  UseLanguageFile(
      ".L1033(TAgentMainform\\lblCaption.Caption)(X)\r\n"
      ".L1033(TAgentMainform\\Label1\\Caption)(Y)\r\n");
  SetLanguage(1033, QString());
  // The dot path fails and leaves the caption as created, but the next entry is still applied.
  EXPECT_EQ(form.lblCaption->text(), "Nimbrel");
  EXPECT_EQ(form.Label1->text(), "Y");
}

TEST_F(MultiLanguageTest, OnlyTextPropertiesAreSetAndListsTakeLines) {
  TAgentMainform& form = Create<TAgentMainform>();
  UseLanguageFile(
      ".L1033(TAgentMainform\\Label1\\Enabled)(False)\r\n"
      ".L1033(TAgentMainform\\ComboBox1\\Items)(one\r\ntwo)\r\n");
  SetLanguage(1033, QString());
  // Enabled is not a text property, so False is ignored; Items takes the value split at CR LF into
  // two lines.
  EXPECT_TRUE(form.Label1->isEnabled());
  EXPECT_EQ(form.ComboBox1->Items(), (QStringList{"one", "two"}));
}

// A string list is reached like the class library's string-list object: its text through
// a "." step, or the list property itself; either way the value replaces it line by line.
TEST_F(MultiLanguageTest, ADropDownListsItemsAreTranslatedThroughTheirText) {
  TAgentMainform& form = Create<TAgentMainform>();
  UseLanguageFile(
      ".L1033(TAgentMainform\\ComboBox1\\Items.Text)(one\r\ntwo\r\nthree)\r\n"
      ".L2052(TAgentMainform\\ComboBox1\\Items)(yi\r\ner)\r\n");
  // Existing items are replaced outright, not merged.
  form.ComboBox1->SetItems({"a", "b"});
  SetLanguage(1033, QString());
  EXPECT_EQ(form.ComboBox1->Items(), (QStringList{"one", "two", "three"}));
  SetLanguage(2052, QString());
  EXPECT_EQ(form.ComboBox1->Items(), (QStringList{"yi", "er"}));

  QString propName;
  EXPECT_EQ(ResolveLangPath(&form, "ComboBox1\\Items.Text", propName), form.ComboBox1);
  EXPECT_EQ(propName, "Items");
  // A string list has no object properties to step further into.
  EXPECT_THROW(ResolveLangPath(&form, "ComboBox1\\Items.Text.Length", propName), ELangPathError);
}

TEST_F(MultiLanguageTest, EveryFormOfTheClassChangesAndOnlyThose) {
  TAgentMainform& first = Create<TAgentMainform>();
  TAgentMainform& second = Create<TAgentMainform>();
  TOtherForm& other = Create<TOtherForm>();
  UseLanguageFile(
      ".L2052(TAgentMainform\\Caption)(Main)\r\n.L2052(TOtherForm\\Caption)(Other)\r\n");
  // Only forms of the named class change, both instances, and TranslatedForms lists them in
  // creation order; an empty class name then reaches TOtherForm.
  SetLanguage(2052, "TAgentMainform");
  EXPECT_EQ(first.windowTitle(), "Main");
  EXPECT_EQ(second.windowTitle(), "Main");
  EXPECT_EQ(other.windowTitle(), "");
  EXPECT_EQ(TranslatedForms(), (QList<QObject*>{&first, &second}));
  SetLanguage(2052, QString());
  EXPECT_EQ(other.windowTitle(), "Other");
}

TEST_F(MultiLanguageTest, AFormIsTranslatedAtFirstShowAndAgainAfterItsWindowWent) {
  UseLanguageFile(".L2052(TAgentMainform\\Caption)(Main)\r\n");
  SetLanguage(2052, QString());
  auto form = std::make_unique<TAgentMainform>();
  form->show();
  EXPECT_EQ(form->windowTitle(), "Main");
  // A form already translated is not translated again when shown anew, so changes made by the
  // program survive a hide and show.
  form->setWindowTitle("changed by the program");
  form->hide();
  form->show();
  EXPECT_EQ(form->windowTitle(), "changed by the program") << "translated twice";

  TForm* gone = form.get();
  // Destroying the form removes it from TranslatedForms, and a new form of the same class is
  // translated at its own first show.
  form.reset();
  EXPECT_FALSE(TranslatedForms().contains(gone));
  TAgentMainform& next = Create<TAgentMainform>();
  next.show();
  EXPECT_EQ(next.windowTitle(), "Main");
}

TEST_F(MultiLanguageTest, AFormWithoutItemsGoesThroughSetLanguageAtEveryShow) {
  TMultiLanguage& component = UseLanguageFile(".L2052(TAgentMainform\\Caption)(Main)\r\n");
  int changes = 0;
  component.OnLangChange = [&](TMultiLanguage*, TMultiLangList&, std::int32_t langId) {
    EXPECT_EQ(langId, 2052);
    ++changes;
  };
  SetLanguage(2052, QString());
  TOtherForm& other = Create<TOtherForm>();
  other.show();
  other.hide();
  other.show();
  // A form with no entries is never marked as translated, so each show runs the language change
  // again; the count covers the explicit call and the later shows and hide.
  EXPECT_EQ(changes, 1 + 3);
  EXPECT_FALSE(TranslatedForms().contains(&other));
}

TEST_F(MultiLanguageTest, TheItemHandlerCanDeclineAText) {
  TAgentMainform& form = Create<TAgentMainform>();
  TMultiLanguage& component = UseLanguageFile(
      ".L1033(TAgentMainform\\lblCaption\\Caption)(X)\r\n.L1033(TAgentMainform\\Caption)(Y)\r\n");
  std::vector<QString> asked;
  component.OnLangItemChange = [&](TMultiLanguage*, QObject* root, QObject* object,
                                   const QString& propName, const QString& value, bool& handled) {
    EXPECT_EQ(root, &form);
    asked.push_back(propName + "=" + value);
    // The handler is called for each entry in file order, with the form as root. Setting handled
    // to true lets the text be applied; leaving it false keeps the text out, yet the form still
    // counts as translated.
    handled = object != form.lblCaption;
  };
  SetLanguage(1033, QString());
  EXPECT_EQ(asked, (std::vector<QString>{"Caption=X", "Caption=Y"}));
  EXPECT_EQ(form.lblCaption->text(), "Nimbrel");
  EXPECT_EQ(form.windowTitle(), "Y");
  EXPECT_TRUE(TranslatedForms().contains(&form));
}

TEST_F(MultiLanguageTest, TranslatesStringTableTextsOfTheCurrentLanguage) {
  // Only the current language's .R entries apply. An empty value leaves the text as registered,
  // and texts without an entry come back unchanged.
  UseLanguageFile(".R1033(Disconnect)(Hang up)\r\n.R1033(Off)()\r\n.R2052(Off)(Guan)\r\n");
  SetLanguage(1033, QString());
  EXPECT_EQ(Load(40001), "Hang up");
  EXPECT_EQ(Load(40002), "Hang up");
  EXPECT_EQ(Load(40003), "Off") << "an empty value leaves the text";
  EXPECT_EQ(Load(40004), "Connecting");
  EXPECT_EQ(platform::LoadResString(40002), "Hang up");

  char buffer[5];
  // A 5-byte buffer receives 4 characters and the terminator, and the returned length is 4.
  EXPECT_EQ(LoadStringA(platform::ThisModule(), 40001, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer), "Hang");

  // After switching to 2052 the 1033 entry no longer applies, so 40001 comes back as registered.
  SetLanguage(2052, QString());
  EXPECT_EQ(Load(40001), "Disconnect");
  EXPECT_EQ(Load(40003), "Guan");

  RemoveLangHooks();
  EXPECT_EQ(Load(40003), "Off");
}

TEST_F(MultiLanguageTest, TheInterceptionsComeOffAgain) {
  UseLanguageFile("");
  // SetLanguage installs hooks on ShowWindow, LoadStringA and DestroyWindow; RemoveLangHooks must
  // unregister all three, not just unhook them.
  SetLanguage(1033, QString());
  for (const char* name : {"ShowWindow", "LoadStringA", "DestroyWindow"}) {
    platform::TFuncHookInfo* info = platform::FuncHooker().FindHook(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_TRUE(info->Hooked()) << name;
  }
  RemoveLangHooks();
  for (const char* name : {"ShowWindow", "LoadStringA", "DestroyWindow"})
    EXPECT_EQ(platform::FuncHooker().FindHook(name), nullptr) << name;
}

TEST_F(MultiLanguageTest, TheMenuListsNumberedLanguagesInFileOrder) {
  UseLanguageFile(
      ".Define\r\n2052=Chinese\r\nEN=English words\r\n1033=English\r\n\r\n"
      ".L1033(TAgentMainform\\Caption)(Main)\r\n");
  TAgentMainform& form = Create<TAgentMainform>();
  TPopupMenu menu;
  TMenuItem existing(menu);
  existing.SetCaption("Exit");
  // The language items are appended after the existing Exit item. Only numbered languages are
  // listed, so EN is skipped, in file order, each with its id as Tag and none checked.
  language->BuildLangMenu(menu);

  ASSERT_EQ(menu.Count(), 3);
  EXPECT_EQ(menu.Items(0), &existing);
  QStringList captions;
  for (int i = 1; i < menu.Count(); ++i) {
    auto* item = qobject_cast<TLangMenuItem*>(menu.Items(i));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    captions.append(item->text() + "=" + QString::number(item->Tag()));
  }
  EXPECT_EQ(captions, (QStringList{"Chinese=2052", "English=1033"}));

  // Clicking the English item switches to 1033 and translates the open form.
  menu.Items(2)->Click();
  EXPECT_EQ(CurrentLangId(), 1033);
  EXPECT_EQ(form.windowTitle(), "Main");
}

TEST_F(MultiLanguageTest, AFileThatCannotBeReadRaisesAndIsTriedAgain) {
  UseLanguageFile("");
  const std::filesystem::path folder = directory / "folder.Lang";
  std::filesystem::create_directory(folder);
  // A directory cannot be opened as a file, so SetLanguage throws EFOpenError and no language list
  // is kept.
  language->SetLangFile(QString::fromStdString(folder.string()));
  EXPECT_THROW(SetLanguage(1033, QString()), EFOpenError);
  EXPECT_EQ(LangList(), nullptr);
  // The failure is not remembered: the next call reads the file again and throws again.
  EXPECT_THROW(SetLanguage(1033, QString()), EFOpenError);
}

}  // namespace
}  // namespace ui

#include "MultiLanguageTest.moc"
