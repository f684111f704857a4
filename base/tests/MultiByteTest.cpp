#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/MultiByte.h"
#include "platform/CodePage.h"

namespace base {
namespace {

class CodePageScope {
 public:
  explicit CodePageScope(const char* name) { EXPECT_TRUE(platform::SetSystemCodePage(name)); }
  ~CodePageScope() { platform::SetSystemCodePage("UTF-8"); }
};

// "a中文b" in GBK: a D6 D0 CE C4 b. The trail byte D0 is itself a valid lead byte, so
// only a scan from the start tells position 3 from a character start.
const std::string kGbk =
    "a\xD6\xD0\xCE\xC4"
    "b";
// "a中b" in UTF-8: a E4 B8 AD b.
const std::string kUtf8 = "a中b";

struct StartCase {
  const char* code_page;
  std::string text;
  int n;
  bool start;
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.code_page << " position " << c.n;
}

class IsCharStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(IsCharStartTest, TellsFirstBytesFromLaterOnes) {
  CodePageScope code_page(GetParam().code_page);
  EXPECT_EQ(IsCharStart(GetParam().text, GetParam().n), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsCharStartTest,
    ::testing::Values(StartCase{"GBK", kGbk, 1, true}, StartCase{"GBK", kGbk, 2, true},
                      StartCase{"GBK", kGbk, 3, false}, StartCase{"GBK", kGbk, 4, true},
                      StartCase{"GBK", kGbk, 5, false}, StartCase{"GBK", kGbk, 6, true},
                      StartCase{"GBK", kGbk, 7, true},  // the end is a boundary
                      StartCase{"GBK", kGbk, 0, false}, StartCase{"GBK", kGbk, -1, false},
                      StartCase{"UTF-8", kUtf8, 2, true}, StartCase{"UTF-8", kUtf8, 3, false},
                      StartCase{"UTF-8", kUtf8, 4, false}, StartCase{"UTF-8", kUtf8, 5, true},
                      // In a single-byte code page every byte is a character.
                      StartCase{"ISO-8859-1", kGbk, 3, true}));

struct CopyCase {
  const char* code_page;
  std::string text;
  int from, count;
  std::string expected;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
  *out << c.code_page << " from " << c.from << " count " << c.count;
}

class CopyCharsTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyCharsTest, NeverCutsACharacter) {
  CodePageScope code_page(GetParam().code_page);
  EXPECT_EQ(CopyChars(GetParam().text, GetParam().from, GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyCharsTest,
    ::testing::Values(CopyCase{"GBK", kGbk, 2, 2, "\xD6\xD0"},
                      CopyCase{"GBK", kGbk, 3, 2, "\xD6\xD0"},  // from moves back one byte
                      CopyCase{"GBK", kGbk, 2, 3, "\xD6\xD0"},  // the cut 文 is left out
                      CopyCase{"GBK", kGbk, 1, 100, kGbk}, CopyCase{"GBK", kGbk, 0, 1, "a"},
                      CopyCase{"GBK", kGbk, 7, 1, ""}, CopyCase{"GBK", kGbk, 1, 0, ""},
                      CopyCase{"GBK", kGbk, 1, -1, ""}, CopyCase{"UTF-8", kUtf8, 3, 3, "中"},
                      CopyCase{"UTF-8", kUtf8, 1, 3, "a"}, CopyCase{"UTF-8", kUtf8, 4, 3, "中"}));

}  // namespace
}  // namespace base
