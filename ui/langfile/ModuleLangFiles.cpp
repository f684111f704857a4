#include "ui/langfile/ModuleLangFiles.h"

#include <link.h>

#include <filesystem>

#include "base/AppPaths.h"
#include "platform/Module.h"
#include "platform/PortableCopy.h"
#include "ui/langfile/LangFileReader.h"

namespace ui {

namespace {

// `module`'s language file, in `dataFolder` when the copy is installed (it is not when
// `dataFolder` is empty).
std::string LangFileOf(std::string module, const std::string& dataFolder) {
  base::ChangeExtension(module, "Lang");
  if (dataFolder.empty())
    return module;
  return (std::filesystem::path(dataFolder) / std::filesystem::path(module).filename()).string();
}

// Where an installed copy keeps its language files; "" for any other copy, whose files
// lie beside each module.
std::string InstalledDataFolder(const std::string& executable) {
  return platform::IsInstalledCopy(executable) ? platform::ShippedDataFolder(executable)
                                               : std::string();
}

}  // namespace

std::string ModuleLangFileName(const std::string& module, const std::string& executable) {
  return LangFileOf(module, InstalledDataFolder(executable));
}

std::vector<std::string> ModuleLangFileNames() {
  std::vector<std::string> modules;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& names = *static_cast<std::vector<std::string>*>(data);
        const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        // The executable comes first with an empty name; objects named without a path
        // (the kernel's vDSO) have no file.
        if (names.empty() && name.empty()) {
          if (std::string executable = platform::ExecutableFileName(); !executable.empty())
            names.push_back(std::move(executable));
        } else if (name.find('/') != std::string::npos)
          names.push_back(name);
        return 0;
      },
      &modules);
  // Decided once: the executable's place settles it for every module.
  const std::string dataFolder = InstalledDataFolder(platform::ExecutableFileName());
  for (std::string& name : modules)
    name = LangFileOf(std::move(name), dataFolder);
  return modules;
}

void LoadModuleLangFiles(TMultiLangList& list, std::int32_t defaultLangId) {
  const std::vector<std::string> files = ModuleLangFileNames();
  for (auto file = files.rbegin(); file != files.rend(); ++file)
    LoadLangFile(*file, list, defaultLangId);
}

}  // namespace ui
