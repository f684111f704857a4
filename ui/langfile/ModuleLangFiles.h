// The language files of the program's modules: beside the executable and beside each
// shared library loaded into the process, the module's path with its extension replaced
// by "Lang" (nimbrel -> nimbrel.Lang, libnimbrel_user32.so -> libnimbrel_user32.Lang).
// An installed copy keeps them, named the same, with its other shipped data in
// <prefix>/share/nimbrel/ (platform/PortableCopy.h): a package puts no data in bin/ or
// beside its libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/langfile/LangList.h"

namespace ui {

// The language file of the module at `module` in the copy whose executable is
// `executable` (both absolute paths).
std::string ModuleLangFileName(const std::string& module, const std::string& executable);

// The language-file names of the loaded modules, the executable first, then the
// libraries in load order.
std::vector<std::string> ModuleLangFileNames();

// Reads the language files of the modules from the last module to the first, skipping
// missing files; a file that exists but cannot be read raises EFOpenError.
void LoadModuleLangFiles(TMultiLangList& list, std::int32_t defaultLangId);

}  // namespace ui
