/*
 * Tests the eval command by calling RunNimbrelctl in process and also by running the built
 * executable through a shell. Each expression prints as its type name, a tab and its value, one
 * line per expression. Texts are written in the system code page. A missing expression and a
 * failed evaluation get their own exit codes.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Nimbrelctl.h"
#include "platform/CodePage.h"

namespace cli {
namespace {

struct EvalOutcome {
  int status;
  std::string out, err;
};

// Captures both streams in string streams, so each test compares the exact text the command wrote.
EvalOutcome Eval(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = RunNimbrelctl(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(EvalCommandLine, EvaluatesWithTheWholeLibrary) {
  EvalOutcome outcome = Eval({"eval", "RMB(10010000, \"&&@3~\")", "Abs(-2) + Len('abc')"});
  EXPECT_EQ(outcome.status, kExitDone) << outcome.err;
  EXPECT_EQ(outcome.out, "string\t壹仟零壹万圆整\ninteger\t5\n");
}

TEST(EvalCommandLine, WritesTextsInTheSystemCodePage) {
  // ASSERT stops the test before anything is changed if GBK cannot be set. The code page is reset
  // to the empty name right after the run, so later tests do not see GBK.
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  EvalOutcome outcome = Eval({"eval", "RMB(10010000, \"&&@3~\")"});
  // The expected bytes are the UTF-8 words converted while GBK is still set. A failed conversion
  // falls back to "?", which then fails the comparison.
  std::string words = platform::FromUtf8("壹仟零壹万圆整").value_or("?");
  platform::SetSystemCodePage("");
  EXPECT_EQ(outcome.status, kExitDone) << outcome.err;
  EXPECT_EQ(outcome.out, "string\t" + words + "\n");
}

TEST(EvalCommandLine, ReportsErrorsAndMissingExpressions) {
  // A bare "eval" is a usage error. A Case whose only condition is false is an evaluation failure,
  // and its message goes to standard error.
  EXPECT_EQ(Eval({"eval"}).status, kExitUsage);
  EvalOutcome failed = Eval({"eval", "Case(1 > 2, 'x')"});
  EXPECT_EQ(failed.status, kExitFailed);
  EXPECT_NE(failed.err.find("函数没有匹配的返回值"), std::string::npos);
}

TEST(EvalCommandLine, TheProgramPrintsTheAmountInWords) {
  // The UTF-8 locale keeps the output bytes as UTF-8. The single quotes keep the shell from acting
  // on the inner double quotes.
  std::string command = std::string("LANG=C.UTF-8 LC_ALL=C.UTF-8 NIMBREL_BUS=loopback ") +
                        NIMBRELCTL_PATH + " eval 'RMB(10010000, \"&&@3~\")'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  // fread returns 0 at end of file or on error, which ends the loop. Each chunk is appended with
  // its exact byte count.
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
    out.append(buffer, n);
  int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(out, "string\t壹仟零壹万圆整\n");
}

}  // namespace
}  // namespace cli
