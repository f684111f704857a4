#include "ui/langfile/StringTranslation.h"

#include <atomic>
#include <charconv>
#include <string>
#include <utility>

#include "platform/CodePage.h"
#include "platform/OrvApiHook.h"
#include "ui/langfile/LocaleId.h"
#include "ui/langfile/ModuleLangFiles.h"

namespace ui {

namespace {

constexpr const char* kHookedFunction = "LoadStringA";

// Process-wide because the interception is a plain function the hooker jumps to: it has
// no object to carry the list and the language.
struct TranslationState {
  std::atomic<std::shared_ptr<TMultiLangList>> published;
  std::atomic<std::int32_t> currentLangId{0};
};

TranslationState& State() {
  static TranslationState state;
  return state;
}

}  // namespace

std::int32_t LangIdOfDefinition(std::string_view name) {
  std::int32_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

std::int32_t ChooseLangId(const TMultiLangList& list, std::int32_t wanted) {
  const base::TStringList& languages = list.Languages();
  if (languages.Count() == 0 || languages.IndexOfName(std::to_string(wanted)) >= 0)
    return wanted;
  return LangIdOfDefinition(languages.Names(0));
}

void PublishLangList(std::shared_ptr<TMultiLangList> list) {
  State().published.store(std::move(list));
}

TMultiLangList* LangList() {
  return State().published.load().get();
}

void SetCurrentLangId(std::int32_t langId) {
  State().currentLangId.store(langId);
}

std::int32_t CurrentLangId() {
  return State().currentLangId.load();
}

const TMLStrResItem* FindLangItem(std::int32_t langId, std::string_view text) {
  const TMultiLangList* list = LangList();
  return list != nullptr ? list->FindLangItem(langId, text) : nullptr;
}

// Needs no real LoadStringA: the text comes from LoadStringW, so this replacement never
// takes the patch out, which only the main thread could do.
int LangLoadStringA(HINSTANCE module, UINT id, char* buffer, int size) {
  if (buffer == nullptr || size < 1)
    return 0;
  const char16_t* stored = nullptr;
  const int length = LoadStringW(module, id, reinterpret_cast<char16_t*>(&stored), 0);
  const std::u16string_view wide =
      stored != nullptr ? std::u16string_view(stored, static_cast<std::size_t>(length))
                        : std::u16string_view();
  const std::string text =
      platform::FromUtf16(wide, platform::Unmappable::Replace).value_or(std::string());

  // Held until the text is copied, so a list replaced meanwhile is not freed under it.
  const std::shared_ptr<const TMultiLangList> list = State().published.load();
  const TMLStrResItem* item = list != nullptr ? list->FindLangItem(CurrentLangId(), text) : nullptr;
  const std::string& result = item != nullptr && !item->Value.empty() ? item->Value : text;

  const std::string_view copied =
      platform::WholeCharPrefix(result, static_cast<std::size_t>(size - 1));
  copied.copy(buffer, copied.size());
  buffer[copied.size()] = '\0';
  return static_cast<int>(copied.size());
}

bool InstallStringTranslation() {
  // The state exists before the hooker does, so it outlives the interception at exit.
  State();
  const platform::TFuncHookInfo* info = platform::FuncHooker().HookFunc(
      kHookedFunction, NIMBREL_USER32_MODULE, platform::CodeAddress(LangLoadStringA));
  return info != nullptr && info->Hooked();
}

void RemoveStringTranslation() {
  platform::FuncHooker().UnhookFunc(kHookedFunction);
}

std::int32_t UseLanguageFiles(std::int32_t langId,
                              const std::function<void(const std::string&)>& warn) {
  auto list = std::make_shared<TMultiLangList>();
  LoadModuleLangFiles(*list, SystemDefaultLangId());
  const std::int32_t chosen = ChooseLangId(*list, langId);
  PublishLangList(std::move(list));
  SetCurrentLangId(chosen);
  InstallStringTranslation();
  if (warn) {
    for (const std::string& warning : LangFileWarnings())
      warn(warning);
  }
  return chosen;
}

std::vector<std::string> LangFileWarnings() {
  const std::shared_ptr<const TMultiLangList> list = State().published.load();
  std::vector<std::string> warnings;
  if (list != nullptr) {
    for (const TLangFileDamage& damage : list->Damage())
      warnings.push_back(DescribeLangFileDamage(damage));
  }
  return warnings;
}

void EndStringTranslation() {
  RemoveStringTranslation();
  PublishLangList(nullptr);
  SetCurrentLangId(0);
}

}  // namespace ui
