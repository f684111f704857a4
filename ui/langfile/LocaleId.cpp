/*
 * Turns POSIX locale names into the numeric identifiers of a fixed table, trying the name without
 * codeset and modifier, then its language part alone, then falling back to 1033. The system
 * default comes from the first non-empty of LC_ALL, LC_MESSAGES and LANG, read on each call,
 * unless a nonzero identifier stored by SetSystemDefaultLangId is set. That stored identifier is
 * an atomic, so setting and reading it on different threads does not race.
 */
#include "ui/langfile/LocaleId.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace ui {

namespace {

constexpr std::int32_t kEnglishUnitedStates = 1033;

struct LocaleRow {
  std::string_view name;  // language, or language_TERRITORY
  std::int32_t id;
};

// Language-only rows give the identifier used when the territory is not listed.
constexpr LocaleRow kLocales[] = {
    {"ar", 1025},    {"ar_SA", 1025}, {"ar_EG", 3073}, {"bg", 1026},    {"ca", 1027},
    {"cs", 1029},    {"da", 1030},    {"de", 1031},    {"de_DE", 1031}, {"de_AT", 3079},
    {"de_CH", 2055}, {"el", 1032},    {"en", 1033},    {"en_US", 1033}, {"en_GB", 2057},
    {"en_AU", 3081}, {"en_CA", 4105}, {"en_NZ", 5129}, {"en_IE", 6153}, {"en_IN", 16393},
    {"es", 3082},    {"es_ES", 3082}, {"es_MX", 2058}, {"fi", 1035},    {"fr", 1036},
    {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"he", 1037},
    {"hu", 1038},    {"it", 1040},    {"ja", 1041},    {"ja_JP", 1041}, {"ko", 1042},
    {"ko_KR", 1042}, {"nl", 1043},    {"nl_BE", 2067}, {"nb", 1044},    {"no", 1044},
    {"pl", 1045},    {"pt", 2070},    {"pt_BR", 1046}, {"pt_PT", 2070}, {"ro", 1048},
    {"ru", 1049},    {"hr", 1050},    {"sk", 1051},    {"sv", 1053},    {"th", 1054},
    {"tr", 1055},    {"id", 1057},    {"uk", 1058},    {"vi", 1066},    {"zh", 2052},
    {"zh_CN", 2052}, {"zh_TW", 1028}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"zh_MO", 5124},
};

std::int32_t Lookup(std::string_view name) {
  for (const LocaleRow& row : kLocales) {
    if (row.name == name)
      return row.id;
  }
  // 0 means not found: no row carries 0, so callers can test the result as a boolean.
  return 0;
}

std::atomic<std::int32_t> chosenId{0};

}  // namespace

std::int32_t LangIdOfLocale(std::string_view localeName) {
  // language[_TERRITORY][.codeset][@modifier]
  const std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
  if (const std::int32_t id = Lookup(base))
    return id;
  // Example: "de_LU.UTF-8" cuts to "de_LU", which no row has, then to "de", giving 1031; an empty
  // name or "C" matches neither lookup and ends at 1033.
  if (const std::int32_t id = Lookup(base.substr(0, base.find('_'))))
    return id;
  return kEnglishUnitedStates;
}

std::int32_t SystemDefaultLangId() {
  if (const std::int32_t id = chosenId.load())
    return id;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable falls through to the next one, but a set one decides even when its locale
    // is unknown, which gives 1033.
    if (value != nullptr && *value != '\0')
      return LangIdOfLocale(value);
  }
  return kEnglishUnitedStates;
}

void SetSystemDefaultLangId(std::int32_t id) {
  chosenId.store(id);
}

}  // namespace ui
