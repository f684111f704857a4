// The pppd process of a link, as any process of the user sees it: started detached from
// the dialing process's session so that the link outlives it, told apart from a later
// process that reuses its id by its start time, and ended with SIGTERM, then SIGKILL.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::ras {

struct PppdProcessId {
  pid_t pid = 0;
  unsigned long long started = 0;

  // Whether the process is still running (a zombie is not). A zombie that is this
  // process's child is reaped, and status receives its wait status.
  bool Running(int* status = nullptr) const;
};

struct SpawnFiles {
  // Standard output and error of the child (pppd's log).
  int output = -1;
  // The read end of the password pipe, or -1.
  int password = -1;
  int passwordTarget = 3;
};

struct SpawnResult {
  PppdProcessId process;
  // 0, or the errno of a failed start (ENOENT: the program is missing).
  int error = 0;
};

// Starts args[0] with args in a session of its own, standard input on /dev/null, and no
// descriptor of this process but those of files.
SpawnResult SpawnDetached(const std::vector<std::string>& args, const SpawnFiles& files);

// Asks the process to end, then kills its process group once grace has passed; true when
// it is gone.
bool EndProcess(const PppdProcessId& process, std::chrono::milliseconds grace);

// The exit status pppd's code table speaks of, from waitpid's status: the exit code, or
// pppd_exit::kKilled for a signal.
int PppdExitCode(int waitStatus);

}  // namespace platform::ras
