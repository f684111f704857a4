/*
 * Runs the built "nimbrelctl eval" as a child process and checks its standard output, standard
 * error and exit status. All texts of one run are evaluated in one engine, so a variable assigned
 * in one text is seen by the next. Evaluation stops at the first text that fails. A translation
 * error exits with 2 and prints a tab-separated error line, a conversion failure exits with 1 and
 * prints its message, and a run with no text exits with 2 and prints the usage.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

// Passed to posix_spawn, so the child inherits the test's environment.
extern char** environ;

namespace cli {
namespace {

struct EvalRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built executable as a script would: "nimbrelctl eval TEXT...", the texts passed
// as they stand, without a shell in between.
EvalRun Eval(std::vector<std::string> texts) {
  // The executable path becomes argv[0], which posix_spawn also takes as the program to run.
  texts.insert(texts.begin(), {NIMBRELCTL_PATH, "eval"});
  std::vector<char*> argv;
  // Each data() pointer stays valid because texts is not changed again before the spawn. The array
  // ends with the null pointer that exec requires.
  for (std::string& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // After the dup2 actions, the child closes all four original descriptors, so only its standard
  // output and error refer to the pipes.
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  pid_t child = -1;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends so that read returns 0 once the child has exited. Without
  // this, end of file would never come.
  close(outPipe[1]);
  close(errPipe[1]);
  EvalRun run;
  EXPECT_EQ(spawned, 0);
  // Both streams are drained together, so a full pipe cannot stall the child.
  std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&run.out, &run.err};
  int open = 2;
  // A poll timeout of 10 seconds, or a poll error, ends the loop with whatever was read so far.
  while (spawned == 0 && open > 0 && poll(fds.data(), fds.size(), 10000) > 0) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  // status stays -1 if the spawn failed, waitpid failed, or the child did not exit normally.
  if (spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  return run;
}

TEST(EvalCommand, EvaluatesEachTextInTurnInOneEngine) {
  // "a := 5" prints 5, and "a + 1" then sees a as 5. Doubled quotes put one quote in a string. 1.5
  // * 2 is a real printed as 3. #65 is a char shown as A. "undefined" comes out as the string
  // undefined.
  EvalRun run = Eval({"a := 5", "a + 1", "'It''s' + '!'", "1.5 * 2", "Yes", "#65", "undefined"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "integer\t5\n"
            "integer\t6\n"
            "string\tIt's!\n"
            "real\t3\n"
            "boolean\tYes\n"
            "char\tA\n"
            "string\tundefined\n");
  EXPECT_EQ(run.err, "");
}

TEST(EvalCommand, TranslationErrorGivesCodeAndTextAndExitTwo) {
  // "1 +" fails translation. The error line holds code 9, a tab and the message with the failing
  // place marked.
  EvalRun run = Eval({"1 + 2", "1 +", "2"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "integer\t3\n");  // the texts after the failing one do not run
  EXPECT_EQ(run.err, "error\t9\t需要操作数 (1 +[错])\n");

  // A text that begins with "-" is a text, not an option.
  run = Eval({"-x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("error\t", 0), 0u) << run.err;
}

TEST(EvalCommand, ConversionFailureGivesItsMessageAndExitOne) {
  // A literal beyond the integer range is a conversion failure, not a translation error, so the
  // exit is 1 and only the message is printed.
  EvalRun run = Eval({"99999999999"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "'99999999999' is not a valid integer value\n");
}

TEST(EvalCommand, NoTextIsAUsageError) {
  EvalRun run = Eval({});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("nimbrelctl eval EXPRESSION..."), std::string::npos) << run.err;
}

}  // namespace
}  // namespace cli
