#include "ui/langfile/ModuleLangFiles.h"

#include <link.h>

#include "base/AppPaths.h"
#include "platform/Module.h"
#include "ui/langfile/LangFileReader.h"

namespace ui {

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
  for (std::string& name : modules)
    base::ChangeExtension(name, "Lang");
  return modules;
}

void LoadModuleLangFiles(TMultiLangList& list, std::int32_t defaultLangId) {
  const std::vector<std::string> files = ModuleLangFileNames();
  for (auto file = files.rbegin(); file != files.rend(); ++file)
    LoadLangFile(*file, list, defaultLangId);
}

}  // namespace ui
