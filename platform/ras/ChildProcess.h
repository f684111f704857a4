// Programs a line driver starts (a user's up and down commands, pppd): run without a
// shell, in a process group of their own so that stopping one reaches whatever it
// started, with standard output and error on one pipe the driver reads line by line.
// A child still running when its owner goes is killed and reaped, so no driver leaves
// zombies or stray dialers behind; one that ended by itself is left alone with whatever
// it started (a daemon that holds the link).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PosixFile.h"

namespace platform::ras {

struct ChildSpec {
  // words[0] is a path, or a program name looked up in PATH.
  std::vector<std::string> words;
  // NAME=VALUE pairs set for the child on top of this process's environment.
  std::vector<std::string> environment;
  // What the child reads on standard input before end of file (a password, say: a pipe
  // is seen by no other user, unlike an argument or an environment in /proc).
  std::string input;
};

class ChildProcess {
 public:
  // A line longer than this is cut: a program that prints without line breaks must not
  // grow a driver without bound.
  static constexpr std::size_t kLongestLine = 1024;
  static constexpr std::size_t kLargestInput = 4096;

  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts spec; a child that is not Started() on return left the reason in problem
  // ("cannot run /usr/bin/pon: No such file or directory").
  static ChildProcess Start(const ChildSpec& spec, std::string& problem);

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Blocks up to timeout for output to read or the output's end.
  void WaitForOutput(std::chrono::milliseconds timeout) const;

  // Hands every complete line that has arrived, without its line break, to onLine,
  // without blocking. With atEnd, a last line that lacks its break is handed over too.
  void ReadOutput(const std::function<void(std::string_view)>& onLine, bool atEnd = false);

  // The wait status once the child has ended (reaped then), else nothing; never blocks.
  std::optional<int> Finished();

  // Sends signal to the child's process group while the child is not yet reaped.
  void SignalGroup(int signal) const;

  // SIGTERM to the group, SIGKILL after grace, and waits for the child's end.
  int Stop(std::chrono::milliseconds grace);

 private:
  pid_t pid_ = 0;
  std::optional<int> status_;
  UniqueFd output_;
  std::string partial_;
  bool partialCut_ = false;
};

// How a command run to its end or its time bound came out.
struct CommandOutcome {
  enum class End {
    Exited,      // it ended by itself: exitStatus, or -1 when a signal ended it
    NotStarted,  // problem says why
    TimedOut,    // killed when its time was up
    Stopped,     // killed because the caller's wait said stop
  };
  End end = End::NotStarted;
  int exitStatus = -1;
  // The last non-blank line it printed, cut to ChildProcess::kLongestLine.
  std::string lastLine;
  std::string problem;

  bool Succeeded() const { return end == End::Exited && exitStatus == 0; }
};

// Runs spec to its end, killing its process group once timeout has passed. wait, when
// given, is called with a short slice to pass the time (a dial's control, which says
// false to stop early); without it the run blocks on the child's output.
CommandOutcome RunCommand(const ChildSpec& spec, std::chrono::milliseconds timeout,
                          const std::function<bool(std::chrono::milliseconds)>& wait = {});

}  // namespace platform::ras
