/*
 * Reads the command driver's keys from a phone book entry and dials by running Up, then asking
 * Check until it succeeds or the time bound passes. It packs the entry name, the bounds, Check and
 * Down into link text, which FromLink reads back. Dial builds its settings from the phone book
 * through Parse; WaitWhileUp, IsUp and HangUp build theirs from the link alone, so they work in a
 * process that never read the entry. Every command runs through RunCommand, failures keep their
 * words through Fail, and a dial stopped or timed out part way runs Down before it returns.
 */
#include "platform/ras/CommandDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <tuple>

#include "platform/ras/ChildProcess.h"
#include "platform/ras/CommandWords.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Codes beyond those every driver shares.
constexpr DWORD kRequestTimedOut = 638;
constexpr DWORD kErrorFromDevice = 651;

// Lower bound for CheckInterval; Timeout's lower bound, 1 ms, is given in Parse.
constexpr milliseconds kShortestInterval{50};
// The dial's control looks whether another process hung the line up only in waits longer
// than its look-around (100 ms); a command's run is passed in slices at least this long so
// that such a hang-up stops it too.
constexpr milliseconds kDialSlice{120};
// One hour in milliseconds: the upper bound for Timeout and CheckInterval, whether read from the
// phone book or from link text.
constexpr milliseconds kLongestBound{3600 * 1000};
// The link text is five short lines; anything longer was not written by this driver.
constexpr std::size_t kLongestLink = 4 * kLongestCommandText + 512;
constexpr std::string_view kLinkHeader = "command-link 1";

// Decimal seconds to whole milliseconds. The text must be non-empty, fully consumed and finite,
// and the rounded value must lie between shortest and one hour: "1.5" gives 1500 ms, while
// "0.0004" rounds to 0 ms and fails even a 1 ms bound. On failure value is left untouched, so the
// default stays.
bool ParseSeconds(const std::string& text, milliseconds shortest, milliseconds& value) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(seconds))
    return false;
  const milliseconds parsed(std::llround(seconds * 1000));
  if (seconds < 0 || parsed < shortest || parsed > kLongestBound)
    return false;
  value = parsed;
  return true;
}

// Milliseconds back to seconds for messages: 1500 prints as "1.5" and 60000 as "60".
std::string Seconds(milliseconds duration) {
  std::ostringstream text;
  text << static_cast<double>(duration.count()) / 1000;
  return text.str();
}

// The command's words, or false with the reason prefixed by the key.
bool Words(const std::string& key, const std::string& command, std::vector<std::string>& words,
           std::string& problem) {
  if (!SplitCommandWords(command, words, problem)) {
    problem = key + ": " + problem;
    return false;
  }
  return true;
}

// The split's reason is dropped here; for phone book values Parse has already split the same text
// through Words and refused it on error.
ChildSpec Spec(const std::string& command, const std::string& entry) {
  ChildSpec spec;
  std::string ignored;
  SplitCommandWords(command, spec.words, ignored);
  spec.environment.push_back("NIMBREL_ENTRY=" + entry);
  return spec;
}

// A spec with no words is named "the command" in messages.
std::string ProgramOf(const ChildSpec& spec) {
  return spec.words.empty() ? std::string("the command") : spec.words[0];
}

// Check's verdict; a check that cannot run or runs past its time says the link is down.
CommandOutcome RunCheck(const CommandDriverSettings& settings,
                        const std::function<bool(milliseconds)>& wait = {}) {
  return RunCommand(Spec(settings.check, settings.entry), settings.timeout, wait);
}

}  // namespace

bool CommandDriverSettings::Parse(const PhoneBookEntry& entry, CommandDriverSettings& settings,
                                  std::string& problem) {
  // Reset to defaults, so an absent Timeout or CheckInterval keeps 60 s or 5 s.
  settings = {};
  settings.entry = entry.name;
  std::vector<std::string> words;
  // Up, Down and Check must each split into at least one word; the first key that fails ends the
  // parse with its reason. words is reused only to test each split.
  for (auto [key, value, purpose] :
       {std::tuple{"Up", &settings.up, "the command that brings the link up"},
        std::tuple{"Down", &settings.down, "the command that takes it down"},
        std::tuple{"Check", &settings.check, "the command that says whether it is up"}}) {
    *value = entry.Value(key);
    if (!Words(key, *value, words, problem))
      return false;
    if (words.empty()) {
      problem = std::string(key) + " is missing (" + purpose + ")";
      return false;
    }
  }
  if (const auto timeout = entry.Find("Timeout");
      timeout && !ParseSeconds(*timeout, milliseconds(1), settings.timeout)) {
    problem = "Timeout=" + *timeout + " (seconds, at most 3600)";
    return false;
  }
  if (const auto interval = entry.Find("CheckInterval");
      interval && !ParseSeconds(*interval, kShortestInterval, settings.checkInterval)) {
    problem = "CheckInterval=" + *interval + " (seconds, 0.05 to 3600)";
    return false;
  }
  return true;
}

// Up is left out because only Check and Down run after the dial. The bounds go as integer
// milliseconds, so a Timeout of 1.5 s is written "timeout=1500".
std::string CommandDriverSettings::ToLink() const {
  // The phone book holds one line per value, so a line break cannot occur in any of them.
  return std::string(kLinkHeader) + "\nentry=" + entry +
         "\ntimeout=" + std::to_string(timeout.count()) +
         "\ninterval=" + std::to_string(checkInterval.count()) + "\ncheck=" + check +
         "\ndown=" + down + "\n";
}

// The header must be the first line and every later line a key=value pair split at its first '=',
// so a command that holds '=' survives. Unknown keys are skipped; entry, timeout and interval may
// be absent and keep their defaults, but check and down must both appear.
bool CommandDriverSettings::FromLink(const std::string& link, CommandDriverSettings& settings) {
  settings = {};
  if (link.size() > kLongestLink)
    return false;
  std::istringstream lines(link);
  std::string line;
  if (!std::getline(lines, line) || line != kLinkHeader)
    return false;
  bool haveCheck = false, haveDown = false;
  while (std::getline(lines, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos)
      return false;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    char* end = nullptr;
    if (key == "entry") {
      settings.entry = value;
    } else if (key == "timeout" || key == "interval") {
      const long long number = std::strtoll(value.c_str(), &end, 10);
      // Integer milliseconds from 1 up to one hour: "1500" passes, while "1.5" or "0" refuses the
      // whole link.
      if (value.empty() || *end != '\0' || number < 1 || milliseconds(number) > kLongestBound)
        return false;
      (key == "timeout" ? settings.timeout : settings.checkInterval) = milliseconds(number);
    } else if (key == "check") {
      settings.check = value;
      haveCheck = true;
    } else if (key == "down") {
      settings.down = value;
      haveDown = true;
    }
  }
  return haveCheck && haveDown;
}

DWORD CommandDriver::Validate(const PhoneBookEntry& entry) const {
  CommandDriverSettings settings;
  std::string problem;
  const bool valid = CommandDriverSettings::Parse(entry, settings, problem);
  return CheckedEntry(entry.name, valid, problem + ".");
}

DialResult CommandDriver::Dial(const DialRequest& request, DialControl& control) {
  CommandDriverSettings settings;
  std::string problem;
  if (!CommandDriverSettings::Parse(request.entry, settings, problem)) {
    return FailOnPhoneBook(request.entry.name, problem + ".");
  }
  // A dial that passes Parse clears the words of this entry's previous failure.
  failures_.Forget(request.entry.name);
  const auto wait = [&](milliseconds slice) { return control.Wait(std::max(slice, kDialSlice)); };
  // A dial hung up half way may have left something standing: Down takes it away.
  const auto undo = [&] {
    // Down runs without wait, bounded only by Timeout: in every case that returns undo's result
    // the control has already said stop.
    RunCommand(Spec(settings.down, settings.entry), settings.timeout);
    return DialResult{ERROR_SUCCESS, ""};
  };
  // A refused state means the dial was stopped before anything ran, so there is nothing to undo.
  if (!control.Enter(RASCS_OpenPort) || !control.Enter(RASCS_ConnectDevice))
    return {ERROR_SUCCESS, ""};

  ChildSpec up = Spec(settings.up, settings.entry);
  // A number given with the request takes precedence over the entry's PhoneNumber.
  const std::string phoneNumber =
      request.phoneNumber.empty() ? request.entry.Value("PhoneNumber") : request.phoneNumber;
  up.environment.push_back("NIMBREL_PHONE_NUMBER=" + phoneNumber);
  up.environment.push_back("NIMBREL_USER_NAME=" + request.userName);
  if (!request.password.empty())
    up.input = request.password + "\n";
  const CommandOutcome outcome = RunCommand(up, settings.timeout, wait);
  switch (outcome.end) {
    case CommandOutcome::End::NotStarted:
      return Fail(settings.entry, kErrorFromDevice, "Up: " + outcome.problem);
    case CommandOutcome::End::Stopped:
      return undo();
    // A timed-out Up has been killed; Down still runs before the failure is reported.
    case CommandOutcome::End::TimedOut:
      undo();
      return Fail(settings.entry, kRequestTimedOut,
                  ProgramOf(up) + " did not finish within " + Seconds(settings.timeout) +
                      " s and was stopped");
    case CommandOutcome::End::Exited:
      // The failing Up's own last line is the best clue; without one, an exitStatus of -1 means a
      // signal ended it.
      if (outcome.exitStatus != 0) {
        return Fail(settings.entry, kErrorFromDevice,
                    !outcome.lastLine.empty()
                        ? outcome.lastLine
                        : ProgramOf(up) + (outcome.exitStatus < 0
                                               ? std::string(" was ended by a signal")
                                               : " failed with exit status " +
                                                     std::to_string(outcome.exitStatus)));
      }
      break;
  }
  if (!control.Enter(RASCS_DeviceConnected))
    return undo();

  // An Up that only starts the link (pon without updetach) returns before it stands;
  // Check has the time bound to say it does.
  const auto deadline = Clock::now() + settings.timeout;
  // The deadline starts only once Up has returned. A Check that exits non-zero or times out is
  // asked again after CheckInterval until the deadline; one that cannot start fails the dial at
  // once.
  for (;;) {
    const CommandOutcome check = RunCheck(settings, wait);
    if (check.end == CommandOutcome::End::Stopped)
      return undo();
    if (check.Succeeded())
      break;
    if (check.end == CommandOutcome::End::NotStarted) {
      undo();
      return Fail(settings.entry, kErrorFromDevice, "Check: " + check.problem);
    }
    // Rounded up, so 0.3 ms left counts as 1 ms and gets one more wait rather than a timeout.
    const auto remaining = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      undo();
      return Fail(settings.entry, kRequestTimedOut,
                  "the link was not up " + Seconds(settings.timeout) + " s after Up (Check: " +
                      (check.lastLine.empty() ? "no output" : check.lastLine) + ")");
    }
    if (!control.Wait(std::min(remaining, settings.checkInterval)))
      return undo();
  }
  return {ERROR_SUCCESS, settings.ToLink()};
}

// True when the link ended by itself, false when the control said stop; a link that does not parse
// counts as already ended. Each round waits CheckInterval first, and any Check short of success
// (non-zero exit, timeout, failure to start) counts as a drop.
bool CommandDriver::WaitWhileUp(const std::string& link, DialControl& control) {
  CommandDriverSettings settings;
  if (!CommandDriverSettings::FromLink(link, settings))
    return true;
  const auto wait = [&](milliseconds slice) { return control.Wait(std::max(slice, kDialSlice)); };
  for (;;) {
    if (!control.Wait(settings.checkInterval))
      return false;
    const CommandOutcome check = RunCheck(settings, wait);
    if (check.end == CommandOutcome::End::Stopped)
      return false;
    if (!check.Succeeded())
      return true;
  }
}

// Check runs with no wait, so this blocks for up to Timeout; a link that does not parse reads as
// down.
bool CommandDriver::IsUp(const std::string& link) const {
  CommandDriverSettings settings;
  return CommandDriverSettings::FromLink(link, settings) && RunCheck(settings).Succeeded();
}

bool CommandDriver::HangUp(const std::string& link) {
  CommandDriverSettings settings;
  if (!CommandDriverSettings::FromLink(link, settings))
    return true;
  // Down's outcome is ignored: the answer is whether Check has stopped succeeding, so a Check that
  // cannot start counts as gone, as does a link that does not parse.
  RunCommand(Spec(settings.down, settings.entry), settings.timeout);
  // A Down that failed, or one that only set the end in motion (poff), leaves the link
  // standing for now: the service keeps the line until Check says it is gone.
  return !RunCheck(settings).Succeeded();
}

}  // namespace platform::ras
