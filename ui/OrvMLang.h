// The run-time language switch. Translations come from language files (see
// ui/langfile/LangFileReader.h): component items set published string properties of
// forms and their components, resource items replace string-table texts. Forms are
// translated when first shown, string-table texts whenever they are loaded, and every
// open form when the language is switched.
//
// To see those moments the component intercepts ShowWindow, DestroyWindow and
// LoadStringA of the user32 stand-in with the process-wide function hooker. The
// string-table side (the published list, the current language, the LoadStringA
// interception) is Qt-free and lives in ui/langfile/StringTranslation.h. Where the
// hooker cannot patch (architectures other than x86-64) nothing is intercepted: forms
// are then translated only by SetLanguage and string-table texts stay untranslated.
//
// Everything here runs on the main thread, except the LoadStringA interception, which
// only reads the list once it is complete.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

#include "base/Exceptions.h"
#include "ui/Component.h"
#include "ui/Menus.h"
#include "ui/langfile/LangList.h"
#include "ui/langfile/StringTranslation.h"

namespace ui {

class TMultiLanguage;

using TOnLoadLangFile = std::function<void(TMultiLanguage* sender, TMultiLangList& list)>;
using TOnLangItemChange =
    std::function<void(TMultiLanguage* sender, QObject* root, QObject* object,
                       const QString& propName, const QString& propValue, bool& handled)>;
using TOnLangChange =
    std::function<void(TMultiLanguage* sender, TMultiLangList& list, std::int32_t langId)>;

// A segment of an item path that names no published property: the item is abandoned.
class ELangPathError : public base::Exception {
 public:
  using base::Exception::Exception;
};

// A language-menu entry: Tag is the language identifier.
class TLangMenuItem : public TMenuItem {
  Q_OBJECT
  Q_PROPERTY(int Tag READ Tag WRITE SetTag)

 public:
  using TMenuItem::TMenuItem;
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

 private:
  int tag_ = 0;
};

// The component a form holds to take part in the switch. The latest one created is the
// process's instance; its owner form is translated into StartLangId at its first show
// when StartChange is set.
class TMultiLanguage : public QObject, public TLoadable {
  Q_OBJECT
  Q_PROPERTY(QString LangFile READ LangFile WRITE SetLangFile)
  Q_PROPERTY(ui::TPopupMenu* LangMenu READ LangMenu WRITE SetLangMenu)
  Q_PROPERTY(bool StartChange READ StartChange WRITE SetStartChange)

 public:
  explicit TMultiLanguage(QObject* owner = nullptr);
  ~TMultiLanguage() override;

  // A file to read instead of the modules' files; only read before the list exists.
  QString LangFile() const { return langFile_; }
  void SetLangFile(const QString& fileName) { langFile_ = fileName; }
  // The menu the language entries are added to once the owner form is loaded.
  TPopupMenu* LangMenu() const { return langMenu_; }
  void SetLangMenu(TPopupMenu* menu) { langMenu_ = menu; }
  bool StartChange() const { return startChange_; }
  void SetStartChange(bool startChange) { startChange_ = startChange; }

  // Builds the language menu when LangMenu is set.
  void Loaded() override;

  // Adds one entry per language whose identifier is a non-zero number, in the order the
  // files define them; the menu's other entries stay.
  void BuildLangMenu(TPopupMenu& parent);
  // Switches to the language of a language-menu entry.
  void LangMenuClick(QObject* sender);

  // The language the owner form takes at its first show: the system default, or the
  // first language the files define when they do not define that one.
  std::int32_t StartLangId;

  TOnLoadLangFile OnLoadLangFile;
  TOnLangItemChange OnLangItemChange;
  TOnLangChange OnLangChange;

 private:
  QString langFile_;
  QPointer<TPopupMenu> langMenu_;
  bool startChange_ = false;
};

// The process's TMultiLanguage; null when none exists.
TMultiLanguage* MultiLanguageInstance();

// Makes `langId` current (CurrentLangId) and applies its component items to every form
// of `className` (all forms when empty). The first call reads the language files and
// installs the interceptions; a file that exists but cannot be read raises EFOpenError.
void SetLanguage(std::int32_t langId, const QString& className);

// Reads the language files, publishes them (LangList) and installs the interceptions,
// once per process. Until a read succeeds, nothing is kept, so a later call tries again.
void EnsureLangList();

// Applies one component item to every form of its class. Raises ELangPathError when its
// path names a property that does not exist.
void ApplyLangItem(const TMLStrResItem& item);

// Walks `path` ("\" steps to components and collection items, "." steps to object
// properties) from `root`; returns the object and leaves the last segment in
// `propName`. A "." step to a string-list property ends the walk there: the object
// holding the list comes back with the list's name in `propName`, as the whole list is
// what the item replaces. Null when a step reaches no object; ELangPathError for a
// segment that names no published property.
QObject* ResolveLangPath(QObject* root, const QString& path, QString& propName);

// The forms a component item of their class was applied to, until their window goes.
QList<QObject*> TranslatedForms();

// Registers, respectively removes, the interceptions of ShowWindow, LoadStringA and
// DestroyWindow with the process-wide hooker.
void InstallLangHooks();
void RemoveLangHooks();

// Program end: removes the interceptions, withdraws the list and frees TranslatedForms.
void EndMultiLanguage();

}  // namespace ui
