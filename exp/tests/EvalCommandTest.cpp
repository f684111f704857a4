/*
 * Checks RunEvalCommand against a table of cases, each giving the input texts, the expected exit
 * code and the exact text expected on the output and error streams. The cases cover several texts
 * sharing one engine in order, a tab-separated type and value per result line, exit code 2 with an
 * error line for text that fails to translate, and exit code 1 with the exception message when
 * evaluation fails.
 */
#include "exp/EvalCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "exp/tests/EngineFixture.h"
#include "platform/tests/TestNames.h"

namespace expr::testing {
namespace {

struct EvalCommandCase {
  const char* name;
  std::vector<std::string> texts;
  int exitCode;
  std::string out;
  std::string err;
  friend void PrintTo(const EvalCommandCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture's SetUp starts a fresh engine for each case, so the variable assigned in
// SameEngineInOrder cannot reach another case.
class EvalCommandTest : public EngineTest, public ::testing::WithParamInterface<EvalCommandCase> {};

TEST_P(EvalCommandTest, PrintsTypeAndValueOrTheError) {
  const EvalCommandCase& c = GetParam();
  std::ostringstream out, err;
  // The exit code is checked before the streams, so a mismatch in both is reported in that order.
  EXPECT_EQ(RunEvalCommand(c.texts, out, err), c.exitCode);
  EXPECT_EQ(out.str(), c.out);
  EXPECT_EQ(err.str(), c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvalCommandTest,
    ::testing::Values(
        EvalCommandCase{
            "SameEngineInOrder", {"a := 5", "a + 1"}, 0, "integer\t5\ninteger\t6\n", ""},
        EvalCommandCase{"Types",
                        {"1.5", "Yes", "'c'", "'text'", "x"},
                        0,
                        "real\t1.5\nboolean\tYes\nchar\tc\nstring\ttext\nstring\tx\n",
                        ""},
        EvalCommandCase{"TranslationError", {"1+(2"}, 2, "", "error\t4\t括号不匹配 (1+[错](2)\n"},
        EvalCommandCase{
            "Exception", {"99999999999"}, 1, "", "'99999999999' is not a valid integer value\n"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace expr::testing
