// The shipped language file against the window: every text the English window shows has
// a Chinese one, and the ui layer's own messages are translated too.
#include <QMetaProperty>
#include <QStringList>

#include "app/tests/AgentTestSupport.h"
#include "base/Exceptions.h"
#include "ui/Appearance.h"
#include "ui/LocalText.h"
#include "ui/OrvMLang.h"
#include "ui/StdCtrls.h"
#include "ui/langfile/LocaleId.h"

namespace app {
namespace {

using testing::AgentLanTest;
using testing::ServerSettings;

// The published properties that hold what the user reads: captions, hints, texts, the
// open dialog's title. (Its file filter holds "*.log", and a language file's text cannot
// hold ".l": the reader takes it for the start of the next item.)
const char* const kShownTexts[] = {"Caption", "Hint", "Text", "Title"};

// What an edit or a drop-down holds is the user's data (a name, a phone-book entry), not
// a text of the window.
bool HoldsUserData(const QObject& object, const char* property) {
  return qstrcmp(property, "Text") == 0 && (qobject_cast<const ui::TEdit*>(&object) != nullptr ||
                                            qobject_cast<const ui::TComboBox*>(&object) != nullptr);
}

// Every component of the window (the window first) with each shown text it has.
struct ShownText {
  QString where;
  QString text;
};

std::vector<ShownText> ShownTexts(QObject& window) {
  QList<QObject*> objects = window.findChildren<QObject*>();
  objects.prepend(&window);
  std::vector<ShownText> texts;
  int position = 0;
  for (QObject* object : objects) {
    ++position;
    for (const char* property : kShownTexts) {
      const QVariant value = object->property(property);
      if (!value.isValid() || HoldsUserData(*object, property))
        continue;
      const QString name = object->objectName().isEmpty() ? QStringLiteral("#%1").arg(position)
                                                          : object->objectName();
      texts.push_back({QStringLiteral("%1 %2.%3")
                           .arg(QString::fromLatin1(object->metaObject()->className()), name,
                                QString::fromLatin1(property)),
                       value.toString()});
    }
  }
  return texts;
}

bool HasLetters(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() < 128 && c.isLetter(); });
}

bool HasChinese(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
}

class WindowLanguageTest : public AgentLanTest {
 protected:
  // The language chosen is the process's: the next test's windows start in English.
  void TearDown() override {
    AgentLanTest::TearDown();
    ui::SetLanguage(1033, QString());
    ui::SetSystemDefaultLangId(0);
  }

  std::vector<ShownText> TextsIn(int langId) {
    ui::SetSystemDefaultLangId(langId);
    TAgentMainform& form = Start("SERVER", ServerSettings());
    Settle();
    std::vector<ShownText> texts = ShownTexts(form);
    Close("SERVER");
    return texts;
  }
};

// A text the language file misses stays English in the Chinese window.
TEST_F(WindowLanguageTest, EveryTextOfTheEnglishWindowHasAChineseOne) {
  const std::vector<ShownText> english = TextsIn(1033);
  const std::vector<ShownText> chinese = TextsIn(2052);
  ASSERT_EQ(english.size(), chinese.size());
  QStringList untranslated;
  int checked = 0;
  for (std::size_t i = 0; i < english.size(); ++i) {
    ASSERT_EQ(english[i].where, chinese[i].where);
    if (!HasLetters(english[i].text))
      continue;
    ++checked;
    if (!HasChinese(chinese[i].text))
      untranslated.append(chinese[i].where + " = " + chinese[i].text);
  }
  EXPECT_GT(checked, 20) << "the walk found the window's texts";
  EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QLatin1Char('\n')).toStdString();
}

// The appearance component's message comes from the string table, so the language file
// translates it as it does the window's other messages.
TEST_F(WindowLanguageTest, AControlListedTwiceIsReportedInTheWindowsLanguage) {
  struct Case {
    int langId;
    const char* message;
  };
  for (const Case& c :
       {Case{1033, "edtServer has been installed."}, Case{2052, "edtServer 已安装。"}}) {
    ui::SetSystemDefaultLangId(c.langId);
    TAgentMainform& form = Start("SERVER", ServerSettings());
    try {
      form.OrvAppearance1->RedrawControls()->Add().SetControl(form.edtServer);
      ADD_FAILURE() << "no error";
    } catch (const base::Exception& error) {
      EXPECT_EQ(ui::ToQString(error.Message()).toStdString(), c.message) << c.langId;
    }
    Close("SERVER");
  }
}

}  // namespace
}  // namespace app
