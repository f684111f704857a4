// The small command-line grammar every nimbrelctl command shares: positional words,
// "--name value" or "--name=value" options from a known set, flags, and "--help".
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Arguments {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;  // by name without the leading "--"
  std::set<std::string> flags;                 // likewise
  bool help = false;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Option(const std::string& name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
};

// Splits args; valueOptions and flagOptions are names without "--". An unknown option
// or an option without its value is reported on err and gives nothing. After "--"
// every argument is a word, so words may begin with "-".
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args,
                                        const std::set<std::string>& valueOptions,
                                        const std::set<std::string>& flagOptions,
                                        std::ostream& err);

// The options of the commands that ask the line's server and wait for its answer: no
// words, "--timeout" in whole seconds from 0 to a day (byDefault when not given), and a
// "--mailbox" and "--secret-file" that are not empty. The timeout; nothing, with what is
// wrong on err ("nimbrelctl COMMAND: ..."), when the arguments are a mistake.
std::optional<std::chrono::seconds> WaitingCommandTimeout(const Arguments& parsed,
                                                          std::string_view command,
                                                          std::chrono::seconds byDefault,
                                                          std::ostream& err);

// A whole decimal number that fits T's range, or nothing.
std::optional<long long> ParseWholeNumber(const std::string& text, long long min, long long max);

}  // namespace cli
