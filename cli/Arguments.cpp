/*
 * Splits a command's arguments into words, options and flags, and checks the options that the
 * waiting commands share. ParseArguments builds an Arguments that WaitingCommandTimeout then
 * checks, using ParseWholeNumber for the timeout. Each failure is written to the error stream and
 * returned as an empty optional.
 */
#include "cli/Arguments.h"

#include <charconv>

namespace cli {

std::optional<Arguments> ParseArguments(const std::vector<std::string>& args,
                                        const std::set<std::string>& valueOptions,
                                        const std::set<std::string>& flagOptions,
                                        std::ostream& err) {
  Arguments parsed;
  bool onlyWords = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument or a lone "-" is a word, and so is every argument once "--" has been seen.
    // For example "-" stays a word, while "-x" goes on to the option checks.
    if (onlyWords || arg.size() < 2 || arg[0] != '-') {
      parsed.words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyWords = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      continue;
    }
    // A single-dash argument other than -h is refused, because there are no short options.
    if (arg.rfind("--", 0) != 0) {
      err << "nimbrelctl: unknown option " << arg << "\n";
      return std::nullopt;
    }
    const std::string body = arg.substr(2);
    const std::size_t equals = body.find('=');
    // With no '=', equals is npos and substr(0, npos) takes the whole body, so "--phonebook" and
    // "--phonebook=a" both give the name "phonebook".
    const std::string name = body.substr(0, equals);
    if (valueOptions.count(name) != 0) {
      if (equals != std::string::npos) {
        // A repeated option keeps only its last value.
        parsed.options[name] = body.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is taken even when it begins with "-", so "--mailbox --help" sets
        // mailbox to "--help".
        parsed.options[name] = args[++i];
      } else {
        err << "nimbrelctl: --" << name << " needs a value\n";
        return std::nullopt;
      }
    } else if (flagOptions.count(name) != 0 && equals == std::string::npos) {
      // A flag written with "=value" falls through to the unknown-option error below.
      parsed.flags.insert(name);
    } else {
      err << "nimbrelctl: unknown option " << arg << "\n";
      return std::nullopt;
    }
  }
  return parsed;
}

std::optional<long long> ParseWholeNumber(const std::string& text, long long min, long long max) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a leading minus but no plus sign or spaces. Because stop must reach the end,
  // "12x" is refused.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < min || value > max)
    return std::nullopt;
  return value;
}

std::optional<std::chrono::seconds> WaitingCommandTimeout(const Arguments& parsed,
                                                          std::string_view command,
                                                          std::chrono::seconds byDefault,
                                                          std::ostream& err) {
  constexpr long long kDay = 86400;
  std::string mistake;
  // seconds starts as the default, so the dereference below has a value when --timeout is absent.
  // The assignment in the condition replaces it with the parsed number or nullopt.
  std::optional<long long> seconds = byDefault.count();
  // The checks are exclusive, so only the first mistake is reported. For example, "--timeout 90000
  // extra" reports the timeout and not the word.
  if (parsed.Has("timeout") && !(seconds = ParseWholeNumber(parsed.Option("timeout"), 0, kDay)))
    mistake = "--timeout takes whole seconds from 0 to " + std::to_string(kDay) + ", not \"" +
              parsed.Option("timeout") + "\"";
  else if (!parsed.words.empty())
    mistake = "unexpected argument " + parsed.words.front();
  else if (parsed.Has("mailbox") && parsed.Option("mailbox").empty())
    mistake = "--mailbox needs a name";
  else if (parsed.Has("secret-file") && parsed.Option("secret-file").empty())
    mistake = "--secret-file needs a file";
  if (mistake.empty())
    return std::chrono::seconds(*seconds);
  err << "nimbrelctl " << command << ": " << mistake << "\n";
  return std::nullopt;
}

}  // namespace cli
