// The string-table half of the language switch, which needs no window: the translations
// every LoadStringA of the process is answered from, the language they are taken in, and
// the interception of LoadStringA that puts them in place. The window's language
// component (ui/OrvMLang.h) publishes its list here; a program without a window calls
// UseLanguageFiles instead.
//
// LoadStringA is called on any thread (the dial threads load their error texts), so a
// list is published whole and swapped atomically: a load keeps the list it found alive
// until it has copied its text, even when the list is replaced or withdrawn meanwhile.
// Installing and removing the interception is main-thread work, as all patching is
// (platform/OrvApiHook.h); where the hooker cannot patch, texts stay untranslated.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user32/User32.h"
#include "ui/langfile/LangList.h"

namespace ui {

// The identifier a language definition's name stands for ("2052" gives 2052); 0 when the
// name is not a decimal number, which no menu entry or start language can use.
std::int32_t LangIdOfDefinition(std::string_view name);

// The language to start in: `wanted` when the list defines it or defines no language at
// all, else the first language the list defines.
std::int32_t ChooseLangId(const TMultiLangList& list, std::int32_t wanted);

// Makes `list` the translations LoadStringA is answered from, replacing the one published
// before; null withdraws it, so texts come back untranslated.
void PublishLangList(std::shared_ptr<TMultiLangList> list);

// The published translations; null when none are. For the main thread, which alone
// replaces the list: the pointer holds until the next PublishLangList.
TMultiLangList* LangList();

// The language string-table texts are translated into; 0 until one is set.
void SetCurrentLangId(std::int32_t langId);
std::int32_t CurrentLangId();

// The first item in `langId` whose Name is `text` ignoring case; null when none is or no
// list is published. Main thread, like LangList.
const TMLStrResItem* FindLangItem(std::int32_t langId, std::string_view text);

// LoadStringA with the text translated into the current language: the string-table text
// when the published list has no item for it or the item's translation is empty. Cut to
// whole characters within size - 1 bytes and terminated, as the real function does. Safe
// on any thread; it never takes the interception out.
int LangLoadStringA(HINSTANCE module, UINT id, char* buffer, int size);

// Intercepts LoadStringA of the user32 stand-in with LangLoadStringA; true when the
// interception is in place. Installing twice keeps the first.
bool InstallStringTranslation();
// Takes the interception out; LoadStringA answers untranslated again.
void RemoveStringTranslation();

// For programs without a window: reads the modules' language files (ModuleLangFiles.h),
// publishes them, makes `langId` current when the files define it (else the first
// language they define, as the window's start language) and installs the interception.
// Returns the language made current. Each call reads the files again. A file that exists
// but cannot be read raises EFOpenError and changes nothing. `warn`, when given, hears of
// each damaged file once (LangFileWarnings), in the language just made current.
std::int32_t UseLanguageFiles(std::int32_t langId,
                              const std::function<void(const std::string&)>& warn = nullptr);

// What the published list's files hold that could not be read, one text per damaged file
// (DescribeLangFileDamage); empty when no list is published.
std::vector<std::string> LangFileWarnings();

// Program end: removes the interception, withdraws the list and forgets the language.
void EndStringTranslation();

}  // namespace ui
