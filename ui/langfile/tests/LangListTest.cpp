// Item names compare without the case of ASCII letters only. The window's toolkit sets the
// C library's locale from the environment and nimbrelctl keeps the C locale: were the
// locale asked, a single-byte locale would fold bytes that are halves of double-byte
// characters, and the two programs would disagree on which item a name finds.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/langfile/LangList.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLatin1 = "de_DE.ISO-8859-1";

// The process in a Latin-1 locale, as a window started under one runs, for the test's
// lifetime; made with localedef when the system lacks it.
class Latin1Locale {
 public:
  Latin1Locale() {
    std::string pattern = (fs::temp_directory_path() / "nimbrel-locale-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
      folder_ = pattern;
    const char* before = ::setlocale(LC_ALL, nullptr);
    previous_ = before ? before : "C";
    if (!::setlocale(LC_ALL, kLatin1)) {
      const std::string command =
          "localedef -i de_DE -f ISO-8859-1 " + (folder_ / kLatin1).string() + " >/dev/null 2>&1";
      // localedef reports warnings with status 1 and still writes the locale.
      std::system(command.c_str());
      ::setenv("LOCPATH", folder_.c_str(), 1);
      ready_ = ::setlocale(LC_ALL, kLatin1) != nullptr;
    } else {
      ready_ = true;
    }
  }
  ~Latin1Locale() {
    ::setlocale(LC_ALL, previous_.c_str());
    ::unsetenv("LOCPATH");
    std::error_code ignored;
    if (!folder_.empty())
      fs::remove_all(folder_, ignored);
  }
  Latin1Locale(const Latin1Locale&) = delete;
  Latin1Locale& operator=(const Latin1Locale&) = delete;

  bool Ready() const { return ready_; }

 private:
  fs::path folder_;
  std::string previous_;
  bool ready_ = false;
};

TEST(LangList, NamesFoldOnlyAsciiLettersWhateverTheLocale) {
  const Latin1Locale locale;
  if (!locale.Ready())
    GTEST_SKIP() << "no Latin-1 locale could be made (localedef and Debian's locales package)";
  // In Latin-1 these are "Ä" and "ä"; in GBK they begin two other characters.
  TMultiLangList list;
  list.Store({"\xC4\xE3", "first", 2052, true});
  list.Store({"Caption", "second", 2052, true});
  EXPECT_EQ(list.FindLangItem(2052, "\xE4\xE3"), nullptr);
  ASSERT_NE(list.FindLangItem(2052, "\xC4\xE3"), nullptr);
  ASSERT_NE(list.FindLangItem(2052, "CAPTION"), nullptr);
  EXPECT_EQ(list.FindLangItem(2052, "CAPTION")->Value, "second");
}

}  // namespace
}  // namespace ui
