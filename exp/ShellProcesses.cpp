/*
 * Implements TShellProcesses with posix_spawnp and xdg-open, and chooses between it and an
 * installed replacement. ShellOpen starts an executable directly with its split parameters and
 * hands any other file or URL to xdg-open, without waiting; RunAndWait spawns a process and blocks
 * until it ends. Spawn returns a process id or a negated errno, which ShellCode maps onto the open
 * verb's result codes. SetShellProcesses swaps a replacement in and hands back the old one, and
 * ShellProcesses returns whichever is installed.
 */
#include "exp/ShellProcesses.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

// posix_spawnp takes the environment as an argument; passing environ gives the child this
// process's environment.
extern char** environ;

namespace expr {
namespace {

// Starts argv[0] (searched in PATH) with argv; the process id, or -errno.
pid_t Spawn(const std::vector<std::string>& words) {
  // The pointers point into words, which outlives the spawn call; argv must end with a null
  // pointer.
  std::vector<char*> argv;
  for (const std::string& word : words)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  // posix_spawnp returns an error number rather than setting errno; negating it keeps it apart
  // from a positive process id.
  return error == 0 ? pid : -error;
}

int WaitFor(pid_t pid) {
  int status = 0;
  // Retrying on EINTR keeps a signal from ending the wait before the child is reaped.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// An executable named by path, or by a bare name found in PATH.
bool IsProgram(const std::string& file) {
  // A name with a slash is a path and is checked directly; only a bare name is looked for in each
  // PATH directory, skipping empty entries.
  if (file.find('/') != std::string::npos)
    return IsExecutableFile(file);
  const char* path = std::getenv("PATH");
  // When PATH is unset there are no directories, so a bare name never counts as a program.
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (!dir.empty() && IsExecutableFile(dir + "/" + file))
      return true;
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
  }
  return false;
}

// Any positive id counts as success; every error other than ENOENT or EACCES becomes
// kShellNoAssociation.
int ShellCode(pid_t result) {
  if (result > 0)
    return kShellOk;
  if (result == -ENOENT)
    return kShellFileNotFound;
  if (result == -EACCES)
    return kShellAccessDenied;
  return kShellNoAssociation;
}

class TSystemShellProcesses : public TShellProcesses {
 public:
  int ShellOpen(const std::string& file, const std::string& parameters, int) override {
    if (file.empty())
      return kShellFileNotFound;
    std::vector<std::string> words;
    if (IsProgram(file)) {
      words.push_back(file);
      for (std::string& word : SplitCommandLine(parameters))
        words.push_back(std::move(word));
    } else {
      // A text with "://" or starting with "mailto:" goes to xdg-open unchecked; any other
      // non-program must exist, or the result is kShellFileNotFound.
      bool url = file.find("://") != std::string::npos || file.rfind("mailto:", 0) == 0;
      struct stat info {};
      if (!url && stat(file.c_str(), &info) != 0)
        return kShellFileNotFound;
      words = {"xdg-open", file};
    }
    pid_t pid = Spawn(words);
    if (pid > 0) {
      // Nobody waits for an opened program: a reaper keeps it from staying a zombie.
      std::thread([pid] { WaitFor(pid); }).detach();
    }
    return ShellCode(pid);
  }

  // Returns true once the process has started and ended, whatever its exit status.
  bool RunAndWait(const std::string& commandLine, int) override {
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty())
      return false;
    pid_t pid = Spawn(words);
    if (pid <= 0)
      return false;
    WaitFor(pid);
    return true;
  }
};

// A function-local static exists on first use, whatever order static objects are initialized in.
std::unique_ptr<TShellProcesses>& Installed() {
  static std::unique_ptr<TShellProcesses> installed;
  return installed;
}

}  // namespace

// The system instance is built on the first call; an installed object takes precedence for as long
// as it is installed.
TShellProcesses& ShellProcesses() {
  static TSystemShellProcesses system;
  TShellProcesses* installed = Installed().get();
  return installed ? *installed : system;
}

// The swap moves the installed object into the argument, which is then returned. Passing nullptr
// therefore restores the system instance and hands the previous replacement back to the caller.
std::unique_ptr<TShellProcesses> SetShellProcesses(std::unique_ptr<TShellProcesses> processes) {
  std::swap(Installed(), processes);
  return processes;
}

// a "b c" d\"e gives the words a, b c and d"e. A quote toggles quoting without ending the word, so
// ab"c d"e is the single word abc de, and "" yields an empty word because it sets inWord.
std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (std::size_t i = 0; i < commandLine.size(); ++i) {
    char c = commandLine[i];
    if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
      word += '"';
      inWord = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord)
        words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words.push_back(std::move(word));
  return words;
}

}  // namespace expr
