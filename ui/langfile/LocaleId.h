// Language identifiers: the 32-bit Windows locale identifiers the language files number
// their languages by (1033 English (United States), 2052 Chinese (PRC), ...).
#pragma once

#include <cstdint>
#include <string_view>

namespace ui {

// The identifier of a POSIX locale name such as "zh_CN.UTF-8" or "de_DE@euro"; the
// language's primary identifier for a territory the table lacks ("de_LU" gives 1031);
// 1033 for "C", "POSIX", an empty name and languages the table lacks.
std::int32_t LangIdOfLocale(std::string_view localeName);

// The system default locale identifier: that of the user-interface locale (LC_ALL,
// LC_MESSAGES, LANG, the first that is set), unless a test has set one.
std::int32_t SystemDefaultLangId();

// Makes `id` the system default for the rest of the process; 0 goes back to the locale.
void SetSystemDefaultLangId(std::int32_t id);

}  // namespace ui
