#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Module.h"
#include "platform/PortableCopy.h"
#include "platform/tests/TemporaryDirectory.h"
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

// A copy laid out in a scratch folder: a prefix as a package fills it (with the marker
// that makes it an installed copy), or a build or unpacked folder.
class ModuleLangFileLayout : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return (root_.path() / relative).string(); }

  void Touch(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
    std::ofstream(At(relative)) << "x";
  }

  platform::testing::TemporaryDirectory root_{"nimbrel-lang"};
};

TEST_F(ModuleLangFileLayout, AnInstalledCopyReadsItsFilesFromItsDataFolder) {
  Touch(std::string("usr/") + platform::kInstalledCopyMarker);
  const std::string program = At("usr/bin/nimbrel");
  struct Case {
    std::string module;
    std::string expected;
  };
  const Case cases[] = {
      {program, At("usr/share/nimbrel/nimbrel.Lang")},
      {At("usr/lib/x86_64-linux-gnu/nimbrel/libnimbrel_user32.so"),
       At("usr/share/nimbrel/libnimbrel_user32.Lang")},
      // A system library is looked for there too, never beside itself in a shared folder.
      {"/lib/x86_64-linux-gnu/libc.so.6", At("usr/share/nimbrel/libc.so.Lang")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModuleLangFileName(c.module, program), c.expected) << c.module;
}

TEST_F(ModuleLangFileLayout, ABuildOrUnpackedCopyReadsItsFilesBesideEachModule) {
  // The marker of another prefix, or a folder named like it, does not count.
  std::filesystem::create_directories(At(std::string("usr/") + platform::kInstalledCopyMarker));
  for (const std::string folder : {"build/app", "nimbrel-0.1", "usr/bin"}) {
    const std::string program = At(folder + "/nimbrel");
    EXPECT_EQ(ModuleLangFileName(program, program), program + ".Lang") << folder;
    EXPECT_EQ(ModuleLangFileName(At("build/platform/libnimbrel_platform.so"), program),
              At("build/platform/libnimbrel_platform.Lang"))
        << folder;
  }
}

}  // namespace
}  // namespace ui
