#include "platform/ras/ChildProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace platform::ras {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What a command that runs past its time gets between SIGTERM and SIGKILL: enough for a
// script to clean up, short enough that a stuck one does not hold a dial.
constexpr milliseconds kStopGrace{1000};
constexpr milliseconds kLongestSlice{50};

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The program's path, searched in PATH here rather than in the child, where only calls
// safe after fork() in a threaded process may run. Empty when there is none.
std::string ProgramPath(const std::string& program) {
  if (program.find('/') != std::string::npos)
    return program;
  const char* path = std::getenv("PATH");
  const std::string directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(directories.find(':', start), directories.size());
    const std::string directory = end > start ? directories.substr(start, end - start) : ".";
    const std::string candidate = directory + "/" + program;
    if (IsExecutableFile(candidate))
      return candidate;
    if (end == directories.size())
      return "";
    start = end + 1;
  }
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  const auto overridden = [&](const char* entry) {
    return std::any_of(extra.begin(), extra.end(), [&](const std::string& e) {
      const std::size_t name = e.find('=');
      return std::strncmp(entry, e.c_str(), name + 1) == 0;
    });
  };
  for (char** entry = environ; entry && *entry; ++entry) {
    if (!overridden(*entry))
      result.emplace_back(*entry);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// A pipe whose ends are above the standard descriptors, so that a process started with
// one of them closed cannot have the child's stdin or stdout land on a pipe end that
// closes on exec.
bool MakePipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return false;
  for (int i = 0; i < 2; ++i) {
    if (ends[i] < 3) {
      const int moved = ::fcntl(ends[i], F_DUPFD_CLOEXEC, 3);
      ::close(ends[i]);
      ends[i] = moved;
    }
  }
  if (ends[0] < 0 || ends[1] < 0) {
    for (int i = 0; i < 2; ++i) {
      if (ends[i] >= 0)
        ::close(ends[i]);
    }
    return false;
  }
  return true;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs in the child between fork() and exec: async-signal-safe calls only.
[[noreturn]] void BecomeChild(int input, int output, int report, const char* program,
                              char* const* argv, char* const* envp) {
  ::setpgid(0, 0);
  // A caller that blocks or ignores signals for its own threads must not pass that on:
  // a child deaf to SIGTERM could not be stopped.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
    ::signal(signal, SIG_DFL);
  if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)
    ::_exit(127);
  // Whatever else this process has open (the line table's lock above all, which a
  // daemon started here would otherwise hold for ever) stays behind. The report pipe
  // closes itself on exec.
  if (report > 3)
    ::close_range(3, report - 1, 0);
  ::close_range(report + 1, ~0U, 0);
  ::execve(program, argv, envp);
  const int error = errno;
  [[maybe_unused]] const auto written = ::write(report, &error, sizeof(error));
  ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      status_(std::exchange(other.status_, std::nullopt)),
      output_(std::move(other.output_)),
      partial_(std::move(other.partial_)),
      partialCut_(other.partialCut_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (Started() && !status_)
      Stop(milliseconds(0));
    pid_ = std::exchange(other.pid_, 0);
    status_ = std::exchange(other.status_, std::nullopt);
    output_ = std::move(other.output_);
    partial_ = std::move(other.partial_);
    partialCut_ = other.partialCut_;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (Started() && !status_)
    Stop(milliseconds(0));
}

ChildProcess ChildProcess::Start(const ChildSpec& spec, std::string& problem) {
  ChildProcess child;
  if (spec.words.empty() || spec.words[0].empty()) {
    problem = "no command to run";
    return child;
  }
  if (spec.input.size() > kLargestInput) {
    problem = "the input for " + spec.words[0] + " is too long";
    return child;
  }
  const std::string program = ProgramPath(spec.words[0]);
  if (program.empty()) {
    problem = "cannot run " + spec.words[0] + ": no such program in PATH";
    return child;
  }
  std::vector<std::string> words = spec.words;
  std::vector<std::string> environment = ChildEnvironment(spec.environment);
  const std::vector<char*> argv = Pointers(words);
  const std::vector<char*> envp = Pointers(environment);

  int input[2], output[2], report[2];
  if (!MakePipe(input)) {
    problem = std::string("cannot make a pipe: ") + strerror(errno);
    return child;
  }
  UniqueFd inputRead(input[0]), inputWrite(input[1]);
  // The input fits the pipe's buffer whole, so it is written before the child exists:
  // no write can then fail on a child that went without reading.
  if (WriteAll(inputWrite.Get(), spec.input)) {
    problem = std::string("cannot write the input of ") + spec.words[0];
    return child;
  }
  inputWrite.Reset();
  if (!MakePipe(output)) {
    problem = std::string("cannot make a pipe: ") + strerror(errno);
    return child;
  }
  UniqueFd outputRead(output[0]), outputWrite(output[1]);
  if (!MakePipe(report)) {
    problem = std::string("cannot make a pipe: ") + strerror(errno);
    return child;
  }
  UniqueFd reportRead(report[0]), reportWrite(report[1]);

  const pid_t pid = ::fork();
  if (pid < 0) {
    problem = "cannot run " + spec.words[0] + ": " + strerror(errno);
    return child;
  }
  if (pid == 0) {
    BecomeChild(inputRead.Get(), outputWrite.Get(), reportWrite.Get(), program.c_str(), argv.data(),
                envp.data());
  }
  // Set here as well, so a signal sent before the child got to it still finds the group.
  ::setpgid(pid, pid);
  child.pid_ = pid;
  reportWrite.Reset();
  outputWrite.Reset();
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(reportRead.Get(), &error, sizeof(error));
  } while (got < 0 && errno == EINTR);
  if (got == sizeof(error)) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    child.pid_ = 0;
    problem = "cannot run " + spec.words[0] + ": " + strerror(error);
    return child;
  }
  ::fcntl(outputRead.Get(), F_SETFL, ::fcntl(outputRead.Get(), F_GETFL) | O_NONBLOCK);
  child.output_ = std::move(outputRead);
  return child;
}

void ChildProcess::WaitForOutput(milliseconds timeout) const {
  if (output_.Get() < 0) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  pollfd watch{output_.Get(), POLLIN, 0};
  ::poll(&watch, 1, static_cast<int>(std::max<milliseconds::rep>(timeout.count(), 0)));
}

void ChildProcess::ReadOutput(const std::function<void(std::string_view)>& onLine, bool atEnd) {
  char buffer[4096];
  while (output_.Get() >= 0) {
    const ssize_t got = ::read(output_.Get(), buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR)
      continue;
    if (got == 0 || (got < 0 && errno != EAGAIN)) {
      output_.Reset();
      break;
    }
    if (got < 0)
      break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        if (!partial_.empty() && partial_.back() == '\r')
          partial_.pop_back();
        onLine(partial_);
        partial_.clear();
        partialCut_ = false;
      } else if (partial_.size() < kLongestLine) {
        partial_ += buffer[i];
      } else {
        partialCut_ = true;
      }
    }
  }
  if (atEnd && (!partial_.empty() || partialCut_)) {
    onLine(partial_);
    partial_.clear();
    partialCut_ = false;
  }
}

std::optional<int> ChildProcess::Finished() {
  if (!status_ && Started()) {
    int status = 0;
    pid_t got = 0;
    do {
      got = ::waitpid(pid_, &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == pid_ || (got < 0 && errno == ECHILD))
      status_ = got == pid_ ? status : -1;
  }
  return status_;
}

void ChildProcess::SignalGroup(int signal) const {
  if (Started() && !status_)
    ::kill(-pid_, signal);
}

int ChildProcess::Stop(milliseconds grace) {
  if (!Started())
    return -1;
  if (!Finished()) {
    SignalGroup(SIGTERM);
    const auto deadline = Clock::now() + grace;
    while (!Finished() && Clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(10));
    if (!Finished()) {
      SignalGroup(SIGKILL);
      int status = 0;
      pid_t got = 0;
      do {
        got = ::waitpid(pid_, &status, 0);
      } while (got < 0 && errno == EINTR);
      status_ = got == pid_ ? status : -1;
    }
    // Whatever the leader started and left in its group goes with it: this is a stop.
    ::kill(-pid_, SIGKILL);
  }
  return *status_;
}

CommandOutcome RunCommand(const ChildSpec& spec, milliseconds timeout,
                          const std::function<bool(milliseconds)>& wait) {
  CommandOutcome outcome;
  ChildProcess child = ChildProcess::Start(spec, outcome.problem);
  if (!child.Started())
    return outcome;
  const auto keepLast = [&](std::string_view line) {
    if (line.find_first_not_of(" \t") == std::string_view::npos)
      return;
    outcome.lastLine.assign(line);
    // The text ends up on a terminal or in a log: no control characters in it.
    for (char& c : outcome.lastLine) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
        c = '?';
    }
  };
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    child.ReadOutput(keepLast);
    if (const auto status = child.Finished()) {
      child.ReadOutput(keepLast, true);
      outcome.end = CommandOutcome::End::Exited;
      outcome.exitStatus = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
      return outcome;
    }
    const auto remaining = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      outcome.end = CommandOutcome::End::TimedOut;
      break;
    }
    const milliseconds slice = std::min(remaining, kLongestSlice);
    if (!wait) {
      child.WaitForOutput(slice);
    } else if (!wait(slice)) {
      outcome.end = CommandOutcome::End::Stopped;
      break;
    }
  }
  child.Stop(kStopGrace);
  child.ReadOutput(keepLast, true);
  return outcome;
}

}  // namespace platform::ras
