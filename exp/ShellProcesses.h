// Starting other programs for the expression functions "Exec", "Open" and "Wait": the
// shell's open verb and process creation of the Windows design, here xdg-open and
// posix_spawn. Nothing goes through a shell, so the text of an expression cannot inject
// commands. Tests and the fuzz build install an inert stand-in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace expr {

// Result codes of the shell's open verb: above 32 is success.
constexpr int kShellOk = 42;
constexpr int kShellFileNotFound = 2;
constexpr int kShellAccessDenied = 5;
constexpr int kShellNoAssociation = 31;

class TShellProcesses {
 public:
  virtual ~TShellProcesses() = default;
  // Opens file: an executable program is started with the parameter text split into
  // words; anything else (a document, a folder, a URL) goes to the desktop's handler.
  // Does not wait. Returns a shell result code.
  virtual int ShellOpen(const std::string& file, const std::string& parameters, int show) = 0;
  // Starts the command line, split into words, and waits until the process ends; false
  // when it could not be started.
  virtual bool RunAndWait(const std::string& commandLine, int show) = 0;
};

// The processes every call uses: the system's unless a stand-in was installed.
TShellProcesses& ShellProcesses();
// Installs a stand-in (nullptr restores the system's); returns the previous stand-in.
std::unique_ptr<TShellProcesses> SetShellProcesses(std::unique_ptr<TShellProcesses> processes);

// The words of a Windows-style command line: blanks separate words, double quotes group
// blanks into a word and are dropped, a backslash before a double quote makes it literal.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace expr
