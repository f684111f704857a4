// Test support for multi-host tests: network namespaces that a test makes and removes
// itself, so nothing touches the machine's own network. Needs root.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

// Runs a command to its end with its output discarded; its exit status, or -1 when it
// could not run.
inline int RunQuietly(const std::vector<std::string>& command) {
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* envp[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `ip` with blank-separated arguments.
inline int Ip(const std::string& arguments) {
  std::vector<std::string> command{"ip"};
  std::istringstream words(arguments);
  for (std::string word; words >> word;)
    command.push_back(word);
  return RunQuietly(command);
}

// The namespaces of one test run, named stem + process id + suffix, so runs side by side
// do not meet and leftovers of a crashed run can be recognised. Removed in reverse order
// of making, at the latest when the object goes.
class NetworkNamespaces {
 public:
  explicit NetworkNamespaces(std::string stem)
      : stem_(std::move(stem)), prefix_(stem_ + std::to_string(::getpid())) {}
  ~NetworkNamespaces() { RemoveAll(); }
  NetworkNamespaces(const NetworkNamespaces&) = delete;
  NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

  std::string Name(const std::string& suffix) const { return prefix_ + suffix; }

  // Makes the namespace with its loopback up.
  bool Add(const std::string& suffix) {
    if (Ip("netns add " + Name(suffix)) != 0)
      return false;
    made_.push_back(Name(suffix));
    return Ip("-n " + Name(suffix) + " link set lo up") == 0;
  }

  void RemoveAll() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      Ip("netns del " + *it);
    made_.clear();
  }

  // Removes namespaces of this stem left by runs whose process is gone.
  void RemoveLeftovers() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
      const std::string name = entry.path().filename();
      if (name.rfind(stem_, 0) != 0)
        continue;
      const pid_t owner = std::atoi(name.c_str() + stem_.size());
      if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
        Ip("netns del " + name);
    }
  }

 private:
  std::string stem_;
  std::string prefix_;
  std::vector<std::string> made_;
};

}  // namespace platform::testing
