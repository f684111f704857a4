#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "ui/langfile/LangFileReader.h"
#include "ui/langfile/ModuleLangFiles.h"

namespace ui {
namespace {

// Writes a language file for the test and removes it again.
class ScopedFile {
 public:
  ScopedFile(std::string path, const std::string& text) : path_(std::move(path)) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~ScopedFile() { std::filesystem::remove(path_); }

 private:
  std::string path_;
};

std::string PlatformLibraryLangFile() {
  for (const std::string& name : ModuleLangFileNames()) {
    if (name.ends_with("/libnimbrel_platform.Lang"))
      return name;
  }
  return {};
}

TEST(ModuleLangFiles, NameTheExecutablesFileFirstAndThenTheLibraries) {
  const std::vector<std::string> names = ModuleLangFileNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), platform::ExecutableFileName() + ".Lang");
  EXPECT_FALSE(PlatformLibraryLangFile().empty());
  EXPECT_TRUE(std::all_of(names.begin(), names.end(),
                          [](const std::string& name) { return name.ends_with(".Lang"); }));
}

TEST(ModuleLangFiles, ReadsTheLibrariesBeforeTheExecutable) {
  const std::string libraryFile = PlatformLibraryLangFile();
  ASSERT_FALSE(libraryFile.empty());
  ScopedFile executable(platform::ExecutableFileName() + ".Lang",
                        ".Define\r\n1033=From the program\r\n2052=Chinese\r\n\r\n"
                        ".R1033(Off)(program)\r\n");
  ScopedFile library(libraryFile,
                     ".Define\r\n1033=From the library\r\n\r\n.R1033(Off)(library)\r\n");
  TMultiLangList list;
  LoadModuleLangFiles(list, 1033);
  ASSERT_EQ(list.Languages().Count(), 2);
  EXPECT_EQ(list.Languages()[0], "1033=From the library");
  EXPECT_EQ(list.Languages()[1], "2052=Chinese");
  ASSERT_NE(list.FindLangItem(1033, "Off"), nullptr);
  EXPECT_EQ(list.FindLangItem(1033, "Off")->Value, "program");  // same item: later file wins
}

}  // namespace
}  // namespace ui
