#include "platform/ras/PppdProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/PosixFile.h"
#include "platform/ras/PppdOutput.h"

namespace platform::ras {

namespace {

// The state letter and start time (in clock ticks after boot) of a process, from
// /proc/PID/stat; the start time is 0 when there is no such process.
struct ProcStat {
  char state = '?';
  unsigned long long started = 0;
};

ProcStat ReadProcStat(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(file, stat);
  ProcStat result;
  // The command name may hold spaces and parentheses; the fields follow the last ')'.
  const auto close = stat.rfind(')');
  if (close == std::string::npos)
    return result;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  fields >> result.state;
  // Field 22 of the file, the start time, is the 19th after the state.
  for (int i = 0; i < 19 && fields >> field; ++i) {
  }
  result.started = std::strtoull(field.c_str(), nullptr, 10);
  return result;
}

}  // namespace

bool PppdProcessId::Running(int* status) const {
  if (pid <= 0)
    return false;
  // Identity first: a reused id may belong to another child of this process, whose
  // status is not ours to take.
  const ProcStat stat = ReadProcStat(pid);
  if (stat.started == 0 || stat.started != started)
    return false;
  if (stat.state == 'Z' || stat.state == 'X') {
    int waitStatus = 0;
    if (waitpid(pid, &waitStatus, WNOHANG) == pid && status)
      *status = waitStatus;
    return false;
  }
  return true;
}

SpawnResult SpawnDetached(const std::vector<std::string>& args, const SpawnFiles& files) {
  std::vector<char*> argv;
  for (const auto& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const UniqueFd devNull(open("/dev/null", O_RDONLY | O_CLOEXEC));
  int report[2];
  if (!devNull.Valid() || pipe2(report, O_CLOEXEC) != 0)
    return {{}, errno};
  const UniqueFd reportRead(report[0]);
  UniqueFd reportWrite(report[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here: the parent may have other threads.
    auto fail = [&] {
      const int error = errno;
      (void)!write(reportWrite.Get(), &error, sizeof(error));
      _exit(127);
    };
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
      ::signal(signal, SIG_DFL);
    // Out of the way of the targets first, so that no dup2 overwrites a source.
    const int in = fcntl(devNull.Get(), F_DUPFD_CLOEXEC, 10);
    const int out = fcntl(files.output, F_DUPFD_CLOEXEC, 10);
    const int password = files.password >= 0 ? fcntl(files.password, F_DUPFD_CLOEXEC, 10) : -1;
    if (in < 0 || out < 0 || (files.password >= 0 && password < 0))
      fail();
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
      fail();
    int keep = 2;
    if (password >= 0) {
      if (dup2(password, files.passwordTarget) < 0)
        fail();
      keep = files.passwordTarget;
    }
    // Everything else this process has open closes on exec (the report pipe must stay
    // open until then).
    if (syscall(SYS_close_range, keep + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (int fd = keep + 1; fd < 4096; ++fd) {
        if (fd != reportWrite.Get())
          fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
    execv(argv[0], argv.data());
    fail();
  }
  const int forkError = errno;
  // The child's end closes here, so the read below sees the end of the pipe at exec.
  reportWrite.Reset();
  if (pid < 0)
    return {{}, forkError};
  int childError = 0;
  ssize_t got;
  do {
    got = read(reportRead.Get(), &childError, sizeof(childError));
  } while (got < 0 && errno == EINTR);
  if (got == sizeof(childError)) {
    waitpid(pid, nullptr, 0);
    return {{}, childError};
  }
  // The start time is read after exec, when /proc shows the program itself.
  PppdProcessId process{pid, ReadProcStat(pid).started};
  return {process, 0};
}

bool EndProcess(const PppdProcessId& process, std::chrono::milliseconds grace) {
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kPoll{20};
  if (!process.Running())
    return true;
  kill(process.pid, SIGTERM);
  const auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    if (!process.Running())
      return true;
    std::this_thread::sleep_for(kPoll);
  }
  // pppd leads a process group of its own (its connect script included).
  kill(-process.pid, SIGKILL);
  kill(process.pid, SIGKILL);
  for (int i = 0; i < 50; ++i) {
    if (!process.Running())
      return true;
    std::this_thread::sleep_for(kPoll);
  }
  return false;
}

int PppdExitCode(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : pppd_exit::kKilled;
}

}  // namespace platform::ras
