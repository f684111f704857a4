#include "ui/OrvMLang.h"

#include "ui/LocalText.h"

#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "base/Dialogs.h"
#include "base/TextUtils.h"
#include "platform/OrvApiHook.h"
#include "ui/Collection.h"
#include "ui/Forms.h"
#include "ui/langfile/LangFileReader.h"
#include "ui/langfile/LocaleId.h"
#include "ui/langfile/ModuleLangFiles.h"

namespace ui {

namespace {

// Collection items are numbered from 1 and no collection of a form is longer than this.
constexpr int kLastCollectionItem = 256;

// The list and the current language are StringTranslation's: the LoadStringA
// interception reads them without a window.
struct LangState {
  QList<QPointer<QObject>> translatedForms;
  QPointer<TMultiLanguage> instance;
};

LangState& State() {
  static LangState state;
  return state;
}

// The form class and the path of a component item's Name: surrounding blanks, one
// leading and one trailing "\" go; the class is what comes before the first "\".
std::pair<QString, QString> SplitItemName(std::string_view name) {
  std::string trimmed = base::TrimRightEx(base::TrimLeftEx(name));
  if (trimmed.starts_with('\\'))
    trimmed.erase(0, 1);
  if (trimmed.ends_with('\\'))
    trimmed.pop_back();
  const QString text = ToQString(trimmed);
  const qsizetype slash = text.indexOf(QLatin1Char('\\'));
  if (slash < 0)
    return {text, QString()};
  return {text.left(slash), text.mid(slash + 1)};
}

bool IsTranslated(const QObject* form) {
  for (const QPointer<QObject>& translated : State().translatedForms) {
    if (translated == form)
      return true;
  }
  return false;
}

void AddTranslated(QObject* form) {
  QList<QPointer<QObject>>& forms = State().translatedForms;
  forms.removeAll(QPointer<QObject>());
  if (!IsTranslated(form))
    forms.append(form);
}

void RemoveTranslated(QObject* form) {
  State().translatedForms.removeAll(QPointer<QObject>(form));
  State().translatedForms.removeAll(QPointer<QObject>());
}

// The index of the published property `name` (ignoring case, as the class library's
// property lookup does); -1 when there is none. The most derived class's properties
// come first, so the class library's "Font" wins over Qt's own "font".
int FindProperty(const QObject* object, const QString& name) {
  const QMetaObject* meta = object->metaObject();
  for (int i = meta->propertyCount() - 1; i >= 0; --i) {
    if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QObject* ObjectProperty(QObject* object, const QString& name) {
  const int index = FindProperty(object, name);
  if (index < 0) {
    throw ELangPathError("Property " + name.toStdString() + " does not exist in " +
                         ClassName(object).toStdString());
  }
  // The value's type, not the declared one: a property declared with a class that
  // was incomplete where it was declared has no object flag.
  const QVariant value = object->metaObject()->property(index).read(object);
  if (!(value.metaType().flags() & QMetaType::PointerToQObject)) {
    throw ELangPathError("Property " + name.toStdString() + " of " +
                         ClassName(object).toStdString() + " is not an object");
  }
  return value.value<QObject*>();
}

bool IsStringListProperty(const QObject* object, const QString& name) {
  const int index = FindProperty(object, name);
  return index >= 0 &&
         object->metaObject()->property(index).metaType().id() == QMetaType::QStringList;
}

// "Item[n]": the item numbered n from 1; null for a number that is missing, not a
// number or out of range.
QObject* CollectionItem(const TCollection& collection, const QString& segment) {
  const qsizetype open = segment.indexOf(QLatin1Char('['));
  const qsizetype close = segment.indexOf(QLatin1Char(']'), open + 1);
  if (open < 0 || close < 0)
    return nullptr;
  bool isNumber = false;
  const int number = segment.mid(open + 1, close - open - 1).trimmed().toInt(&isNumber);
  if (!isNumber || number < 1 || number > kLastCollectionItem || number > collection.Count())
    return nullptr;
  return collection.Items(number - 1);
}

// Sets the property to the item's text, after asking the instance's handler.
void SetLangProperty(QObject* root, QObject* object, const QString& propName,
                     const QString& value) {
  const int index = FindProperty(object, propName);
  if (index < 0)
    return;
  bool handled = true;
  TMultiLanguage* instance = MultiLanguageInstance();
  if (instance != nullptr && instance->OnLangItemChange)
    instance->OnLangItemChange(instance, root, object, propName, value, handled);
  if (!handled)
    return;
  const QMetaProperty property = object->metaObject()->property(index);
  switch (property.metaType().id()) {
    case QMetaType::QString:
      property.write(object, value);
      break;
    case QMetaType::QStringList:
      // A string list takes the text line by line.
      property.write(object, value.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
      break;
    default:
      break;  // only texts are translated
  }
}

void ReportError(const std::exception& error) {
  base::MessageBox(error.what(), "", base::MB_OK | base::MB_ICONERROR);
}

// Translates a form at its first show.
void TranslateShownForm(HWND window) {
  TForm* form = TForm::FindFormByHandle(window);
  if (form == nullptr || IsTranslated(form))
    return;
  TMultiLanguage* instance = MultiLanguageInstance();
  const bool startForm =
      instance != nullptr && instance->parent() == form && instance->StartChange();
  SetLanguage(startForm ? instance->StartLangId : CurrentLangId(), ClassName(form));
}

// The window's own interceptions; LoadStringA's is StringTranslation's.
constexpr const char* kShowWindow = "ShowWindow";
constexpr const char* kDestroyWindow = "DestroyWindow";

// The interceptions. Errors stop at them: they run inside the window system's calls,
// which must not be left by an exception; the message is shown as the application's
// default report would show it.
BOOL LangShowWindow(HWND window, int command) {
  return platform::FuncHooker().CallUnhooked(kShowWindow, [&] {
    const BOOL result = ::ShowWindow(window, command);
    try {
      TranslateShownForm(window);
    } catch (const std::exception& error) {
      ReportError(error);
    }
    return result;
  });
}

BOOL LangDestroyWindow(HWND window) {
  if (TForm* form = TForm::FindFormByHandle(window))
    RemoveTranslated(form);
  return platform::FuncHooker().CallUnhooked(kDestroyWindow,
                                             [&] { return ::DestroyWindow(window); });
}

}  // namespace

TMultiLanguage::TMultiLanguage(QObject* owner)
    : QObject(owner), StartLangId(SystemDefaultLangId()) {
  State().instance = this;
}

TMultiLanguage::~TMultiLanguage() = default;  // the instance reference clears itself

void TMultiLanguage::Loaded() {
  if (langMenu_ != nullptr)
    BuildLangMenu(*langMenu_);
}

void TMultiLanguage::BuildLangMenu(TPopupMenu& parent) {
  EnsureLangList();
  const base::TStringList& languages = LangList()->Languages();
  for (int i = 0; i < languages.Count(); ++i) {
    const std::int32_t langId = LangIdOfDefinition(languages.Names(i));
    if (langId == 0)
      continue;
    // The menu owns its entries (Qt parent), so none outlives the menu it refers to.
    auto* item = new TLangMenuItem(parent);
    item->SetTag(langId);
    item->SetCaption(ToQString(languages.ValueFromIndex(i)));
    item->OnClick = [self = QPointer<TMultiLanguage>(this)](QObject* sender) {
      if (self != nullptr)
        self->LangMenuClick(sender);
    };
  }
}

void TMultiLanguage::LangMenuClick(QObject* sender) {
  auto* item = qobject_cast<TLangMenuItem*>(sender);
  if (item != nullptr && item->Tag() != 0)
    SetLanguage(item->Tag(), QString());
}

TMultiLanguage* MultiLanguageInstance() {
  return State().instance.data();
}

void EnsureLangList() {
  if (LangList() != nullptr)
    return;
  auto list = std::make_shared<TMultiLangList>();
  const std::int32_t systemLangId = SystemDefaultLangId();
  TMultiLanguage* instance = State().instance.data();
  if (instance != nullptr) {
    const std::string langFile = QFile::encodeName(instance->LangFile()).toStdString();
    if (!langFile.empty() && std::filesystem::exists(langFile))
      LoadLangFile(langFile, *list, systemLangId);
    else
      LoadModuleLangFiles(*list, systemLangId);
    if (instance->OnLoadLangFile)
      instance->OnLoadLangFile(instance, *list);
    // A start language set by the program stays when the files define no language.
    if (list->Languages().Count() > 0)
      instance->StartLangId = ChooseLangId(*list, systemLangId);
  } else {
    LoadModuleLangFiles(*list, systemLangId);
  }
  PublishLangList(std::move(list));
  InstallLangHooks();
}

void SetLanguage(std::int32_t langId, const QString& className) {
  SetCurrentLangId(langId);
  EnsureLangList();
  if (langId <= 0)
    return;
  TMultiLangList& list = *LangList();
  const int count = list.Count();
  for (int i = 0; i < count; ++i) {
    const TMLStrResItem& item = list.Items(i);
    if (item.IsResItem || item.LangId != CurrentLangId())
      continue;
    if (!className.isEmpty() &&
        SplitItemName(item.Name).first.compare(className, Qt::CaseInsensitive) != 0) {
      continue;
    }
    try {
      ApplyLangItem(item);
    } catch (const std::exception&) {
      // One item that cannot be applied does not keep the others from being applied.
    }
  }
  TMultiLanguage* instance = MultiLanguageInstance();
  if (instance != nullptr && instance->OnLangChange)
    instance->OnLangChange(instance, list, langId);
}

void ApplyLangItem(const TMLStrResItem& item) {
  const auto [className, path] = SplitItemName(item.Name);
  const QString value = ToQString(item.Value);
  QList<QPointer<TForm>> roots;
  for (TForm* form : TForm::Forms()) {
    if (ClassName(form).compare(className, Qt::CaseInsensitive) == 0)
      roots.append(form);
  }
  for (const QPointer<TForm>& root : roots) {
    if (root == nullptr)
      continue;  // closed by a handler meanwhile
    QString propName;
    if (QObject* object = ResolveLangPath(root, path, propName))
      SetLangProperty(root, object, propName, value);
    if (root != nullptr)
      AddTranslated(root);
  }
}

QObject* ResolveLangPath(QObject* root, const QString& path, QString& propName) {
  QObject* object = root;
  // A view: a step must not copy the rest of a path that a file can make arbitrarily long.
  QStringView rest = path;
  for (qsizetype slash = rest.indexOf(QLatin1Char('\\')); slash >= 0;
       slash = rest.indexOf(QLatin1Char('\\'))) {
    const QString segment = rest.left(slash).trimmed().toString();
    rest = rest.mid(slash + 1).trimmed();
    if (rest.startsWith(QLatin1String("Item["))) {
      object = ObjectProperty(object, segment);
    } else if (auto* collection = qobject_cast<TCollection*>(object)) {
      object = CollectionItem(*collection, segment);
    } else {
      object = FindComponent(root, segment);
    }
    if (object == nullptr)
      return nullptr;
  }
  for (qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0;
       dot = rest.indexOf(QLatin1Char('.'))) {
    const QString segment = rest.left(dot).trimmed().toString();
    rest = rest.mid(dot + 1);
    // A QStringList property stands for the class library's string-list object, which a
    // file reaches through its text ("Items.Text"): the value then replaces the whole
    // list, whatever the last segment says. Such a list has no object properties, so a
    // further "." step names none.
    if (IsStringListProperty(object, segment)) {
      if (rest.contains(QLatin1Char('.'))) {
        throw ELangPathError("Property " +
                             rest.left(rest.indexOf(QLatin1Char('.'))).toString().toStdString() +
                             " does not exist in " + segment.toStdString());
      }
      propName = segment;
      return object;
    }
    object = ObjectProperty(object, segment);
    if (object == nullptr)
      return nullptr;
  }
  propName = rest.toString();
  return object;
}

QList<QObject*> TranslatedForms() {
  QList<QObject*> forms;
  for (const QPointer<QObject>& form : State().translatedForms) {
    if (form != nullptr)
      forms.append(form.data());
  }
  return forms;
}

void InstallLangHooks() {
  platform::TFuncHooker& hooker = platform::FuncHooker();
  hooker.HookFunc(kShowWindow, NIMBREL_USER32_MODULE, platform::CodeAddress(LangShowWindow));
  InstallStringTranslation();
  hooker.HookFunc(kDestroyWindow, NIMBREL_USER32_MODULE, platform::CodeAddress(LangDestroyWindow));
}

void RemoveLangHooks() {
  platform::FuncHooker().UnhookFunc(kShowWindow);
  RemoveStringTranslation();
  platform::FuncHooker().UnhookFunc(kDestroyWindow);
}

void EndMultiLanguage() {
  RemoveLangHooks();
  EndStringTranslation();
  State().translatedForms.clear();
}

}  // namespace ui
