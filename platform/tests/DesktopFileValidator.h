// Test support: the freedesktop validator (desktop-file-validate) on a desktop entry, so
// that a test reads the entry as a desktop session would rather than as its writer meant.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <optional>
#include <string>

namespace platform::testing {

struct DesktopFileVerdict {
  bool accepted = false;
  std::string complaints;  // errors, warnings and hints, as the validator prints them
};

// nullopt when the validator is not installed.
inline std::optional<DesktopFileVerdict> ValidateDesktopFile(const std::filesystem::path& path) {
  if (::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    return std::nullopt;
  std::string quoted = "'";
  for (const char c : path.string())
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE* pipe = ::popen(("desktop-file-validate " + quoted + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return DesktopFileVerdict{false, "the validator could not be started"};
  DesktopFileVerdict verdict;
  char buffer[512];
  while (const std::size_t got = fread(buffer, 1, sizeof buffer, pipe))
    verdict.complaints.append(buffer, got);
  const int status = ::pclose(pipe);
  verdict.accepted = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return verdict;
}

}  // namespace platform::testing
