/*
 * Checks two pieces: SplitCommandWords, which turns a command text into argument words with
 * shell-style quoting but no expansion, and RunCommand, which starts a child from words,
 * environment entries and standard input and reports how it ended. The splitting tests feed each
 * text to a fresh call and compare the words, or expect a refusal with a reason. RunShell wraps a
 * script in /bin/sh -c so the run tests can drive exit status, output, timeouts, signals and a
 * stop callback. Every assertion reads the outcome's end, exitStatus, lastLine and problem fields.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "platform/ras/ChildProcess.h"
#include "platform/ras/CommandWords.h"

namespace platform::ras {
namespace {

using std::chrono::milliseconds;

// One splitting case: the input text and the words it must give.
struct SplitCase {
  std::string text;
  std::vector<std::string> words;
};

TEST(CommandWordsTest, SplitsAsAShellWouldWithoutExpandingAnything) {
  // In order: empty and blank texts give no words; runs of spaces and tabs separate words; single
  // quotes keep spaces; inside double quotes a backslash escapes a quote or a backslash, and '' is
  // one empty word; outside quotes a backslash escapes the next character; quoted and bare parts
  // that touch join into one word, so "x'y'\"z\"" gives "xyz"; and $, ;, ~, | and > pass through
  // as plain characters.
  for (const auto& [text, expected] : std::vector<SplitCase>{
           {"", {}},
           {"  \t ", {}},
           {"/usr/bin/pon  isp\tupdetach", {"/usr/bin/pon", "isp", "updetach"}},
           {"pgrep -f 'pppd call my isp'", {"pgrep", "-f", "pppd call my isp"}},
           {R"(echo "a \"quoted\" \\ word" '')", {"echo", R"(a "quoted" \ word)", ""}},
           {R"(a\ b c\'d)", {"a b", "c'd"}},
           {"x'y'\"z\"", {"xyz"}},
           {"echo $HOME; rm -rf ~ | cat > f",
            {"echo", "$HOME;", "rm", "-rf", "~", "|", "cat", ">", "f"}},
       }) {
    // Seeded with a stale word, so the expectation shows that the call replaces the vector's
    // contents rather than appending to them.
    std::vector<std::string> words{"left over"};
    std::string problem;
    EXPECT_TRUE(SplitCommandWords(text, words, problem)) << text << ": " << problem;
    EXPECT_EQ(words, expected) << text;
  }
}

TEST(CommandWordsTest, RefusesWhatCannotBeSplitOrIsTooLarge) {
  // Refused: an unclosed single quote, an unclosed double quote, a trailing backslash, a text one
  // character over kLongestCommandText, and one word over kMostCommandWords.
  for (const std::string& text :
       {std::string("pon 'isp"), std::string("pon \"isp"), std::string("pon isp\\"),
        std::string(kLongestCommandText + 1, 'x'), [] {
          std::string many;
          // i runs from 0 through kMostCommandWords inclusive, so the text holds kMostCommandWords
          // + 1 words.
          for (std::size_t i = 0; i <= kMostCommandWords; ++i)
            many += "w ";
          return many;
        }()}) {
    std::vector<std::string> words;
    std::string problem;
    // Only the first 40 characters are printed, so the long cases do not flood the failure
    // message.
    EXPECT_FALSE(SplitCommandWords(text, words, problem)) << text.substr(0, 40);
    EXPECT_FALSE(problem.empty());
  }
}

// The braces build the request from the words, an empty environment list and empty standard input.
// Ten seconds is far longer than these scripts need.
CommandOutcome RunShell(const std::string& script, milliseconds timeout = milliseconds(10'000)) {
  return RunCommand({{"/bin/sh", "-c", script}, {}, ""}, timeout);
}

TEST(RunCommandTest, ReportsTheExitStatusAndTheLastLineOfBothOutputs) {
  // The last line echoed holds only spaces. Expecting "two" shows that blank lines are skipped and
  // that lines on standard error count alongside standard output.
  const CommandOutcome done = RunShell("echo one; echo two >&2; echo '   '");
  EXPECT_TRUE(done.Succeeded());
  EXPECT_EQ(done.lastLine, "two");
  const CommandOutcome failed = RunShell("echo nope; exit 4");
  EXPECT_EQ(failed.end, CommandOutcome::End::Exited);
  EXPECT_EQ(failed.exitStatus, 4);
  EXPECT_FALSE(failed.Succeeded());
}

TEST(RunCommandTest, BoundsALineWithoutBreaksAndHandsOverInputAndEnvironment) {
  // This writes 100000 x characters with no line break. The expectation shows the kept line is cut
  // to ChildProcess::kLongestLine characters.
  const CommandOutcome longLine = RunShell("head -c 100000 /dev/zero | tr '\\0' x");
  EXPECT_EQ(longLine.lastLine, std::string(ChildProcess::kLongestLine, 'x'));

  // The environment entry is given as NAME=value, and the input text reaches the script's standard
  // input, where read takes "secret".
  const CommandOutcome fed = RunCommand(
      {{"/bin/sh", "-c", "read line; echo \"$line/$GREETING\""}, {"GREETING=hello"}, "secret\n"},
      milliseconds(10'000));
  EXPECT_EQ(fed.lastLine, "secret/hello");
}

TEST(RunCommandTest, ReturnsWhenTheCommandEndsEvenIfWhatItStartedHoldsTheOutput) {
  // A daemon started by the command keeps the pipe open; the run must not wait for it.
  const CommandOutcome done = RunShell("sleep 30 & echo $!", milliseconds(20'000));
  ASSERT_TRUE(done.Succeeded());
  const pid_t daemon = std::stoi(done.lastLine);
  // Signal 0 only checks that the process still exists.
  EXPECT_EQ(::kill(daemon, 0), 0) << "a command that ended by itself keeps what it started";
  ::kill(daemon, SIGKILL);
}

TEST(RunCommandTest, KillsACommandThatOutlivesItsTimeOrIsStopped) {
  // The 200 ms timeout ends the run, and the line printed before it still comes back.
  const CommandOutcome late = RunShell("echo waiting; sleep 30", milliseconds(200));
  EXPECT_EQ(late.end, CommandOutcome::End::TimedOut);
  EXPECT_EQ(late.lastLine, "waiting");

  // One that ignores SIGTERM is killed after the grace.
  const CommandOutcome stubborn = RunShell("trap '' TERM; sleep 30", milliseconds(100));
  EXPECT_EQ(stubborn.end, CommandOutcome::End::TimedOut);

  int slices = 0;
  // The stop callback returns true twice and false on its third call, after which the run ends as
  // Stopped instead of waiting out the sleep.
  const CommandOutcome stopped =
      RunCommand({{"/bin/sh", "-c", "sleep 30"}, {}, ""}, milliseconds(20'000),
                 [&](milliseconds) { return ++slices < 3; });
  EXPECT_EQ(stopped.end, CommandOutcome::End::Stopped);
}

TEST(RunCommandTest, SaysWhyACommandCannotStart) {
  // No words at all; a path that does not exist; a directory, which exec refuses; and a bare name
  // not found on PATH. The expected problems carry either the system's error text or the PATH
  // message.
  for (const auto& [words, problem] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{}, "no command to run"},
           {{"/nonexistent/x"}, "cannot run /nonexistent/x: No such file or directory"},
           {{"/"}, "cannot run /: Permission denied"},
           {{"surely-no-such-program"},
            "cannot run surely-no-such-program: no such program in PATH"},
       }) {
    const CommandOutcome outcome = RunCommand({words, {}, ""}, milliseconds(1000));
    EXPECT_EQ(outcome.end, CommandOutcome::End::NotStarted);
    EXPECT_EQ(outcome.problem, problem);
  }
}

}  // namespace
}  // namespace platform::ras
