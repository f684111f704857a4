/*
 * Plays a dial from an entry's settings without any hardware. Parse reads the keys into
 * SimulatedModemSettings; Validate and Dial both call it, so a refused entry fails with
 * ERROR_CORRUPT_PHONEBOOK before any state is entered. Dial steps through the seven states,
 * waiting the configured time in each, and returns a link text. WaitWhileUp and IsUp read the drop
 * time back out of that text, so every process holding the link sees the same drop.
 */
#include "platform/ras/SimulatedModem.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/ras/RasErrors.h"

namespace platform::ras {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kDefaultDelay{200};
// A state delay above this is surely a typo, and would make a dial look hung.
constexpr milliseconds kLongestDelay{10 * 60 * 1000};

constexpr const char* kStateNames[] = {"OpenPort",        "PortOpened",          "ConnectDevice",
                                       "DeviceConnected", "AllDevicesConnected", "Authenticate",
                                       "Authenticated"};
// Delay<State> keys are built from kStateNames by index, so both lists must keep the same order.
static_assert(std::size(kStateNames) == SimulatedModemSettings::kStates.size());

// Accepts only a whole non-negative integer with nothing after it, up to kLongestDelay (600000
// ms): "250" gives 250 ms, while "250ms", "-1" and "600001" are refused and value is left
// unchanged.
bool ParseMilliseconds(const std::string& text, milliseconds& value) {
  long long number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0 ||
      milliseconds(number) > kLongestDelay) {
    return false;
  }
  value = milliseconds(number);
  return true;
}

// Decimals allowed, up to 366 days: "1.5" becomes 1500 ms through llround, while "", "1.5s", "nan"
// and "-2" are refused.
bool ParseSeconds(const std::string& text, milliseconds& value) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 ||
      seconds > 366.0 * 86400) {
    return false;
  }
  value = milliseconds(std::llround(seconds * 1000));
  return true;
}

// The link text holds the steady-clock time of the drop. The steady clock is the
// system's monotonic clock, which every process of this boot shares.
std::string DropLink(Clock::time_point dropAt) {
  return "drop-at=" + std::to_string(dropAt.time_since_epoch().count());
}

bool DropTime(const std::string& link, Clock::time_point& dropAt) {
  constexpr std::string_view prefix = "drop-at=";
  if (link.compare(0, prefix.size(), prefix) != 0)
    return false;
  Clock::rep ticks = 0;
  const char* first = link.data() + prefix.size();
  const auto [end, error] = std::from_chars(first, link.data() + link.size(), ticks);
  if (error != std::errc() || end != link.data() + link.size())
    return false;
  dropAt = Clock::time_point(Clock::duration(ticks));
  return true;
}

}  // namespace

bool SimulatedModemSettings::Parse(const PhoneBookEntry& entry, SimulatedModemSettings& settings,
                                   std::string& problem) {
  // Reset first, so an absent key takes its default and nothing from an earlier parse survives.
  settings = {};
  settings.phoneNumber = entry.Value("PhoneNumber");
  const std::string outcome = entry.Value("Outcome", "connect");
  if (SameName(outcome, "connect")) {
    settings.outcome = Outcome::Connect;
  } else if (SameName(outcome, "busy")) {
    settings.outcome = Outcome::Busy;
  } else if (SameName(outcome, "no-answer")) {
    settings.outcome = Outcome::NoAnswer;
  } else {
    problem = "Outcome=" + outcome + " (connect, busy or no-answer)";
    return false;
  }
  const auto user = entry.Find("UserName");
  const auto password = entry.Find("Password");
  // Either key switches the check on, and the missing one compares as empty: an entry with only
  // UserName=bob accepts bob with an empty password.
  settings.checkCredentials = user || password;
  settings.userName = user.value_or("");
  settings.password = password.value_or("");
  if (const auto drop = entry.Find("DropAfter"); drop && !ParseSeconds(*drop, settings.dropAfter)) {
    problem = "DropAfter=" + *drop + " (seconds)";
    return false;
  }
  milliseconds common = kDefaultDelay;
  if (const auto delay = entry.Find("Delay"); delay && !ParseMilliseconds(*delay, common)) {
    problem = "Delay=" + *delay + " (milliseconds)";
    return false;
  }
  for (std::size_t i = 0; i < kStates.size(); ++i) {
    // Each state starts at the common delay and its own key, when present, overrides it: Delay=300
    // with DelayAuthenticate=50 waits 300 ms in six states and 50 ms in Authenticate.
    settings.delays[i] = common;
    const std::string key = std::string("Delay") + kStateNames[i];
    if (const auto delay = entry.Find(key);
        delay && !ParseMilliseconds(*delay, settings.delays[i])) {
      problem = key + "=" + *delay + " (milliseconds)";
      return false;
    }
  }
  return true;
}

DWORD SimulatedModem::Validate(const PhoneBookEntry& entry) const {
  SimulatedModemSettings settings;
  std::string problem;
  return SimulatedModemSettings::Parse(entry, settings, problem) ? ERROR_SUCCESS
                                                                 : ERROR_CORRUPT_PHONEBOOK;
}

DialResult SimulatedModem::Dial(const DialRequest& request, DialControl& control) {
  SimulatedModemSettings settings;
  std::string problem;
  if (!SimulatedModemSettings::Parse(request.entry, settings, problem)) {
    return {ERROR_CORRUPT_PHONEBOOK, ""};
  }
  for (std::size_t i = 0; i < settings.kStates.size(); ++i) {
    const RASCONNSTATE state = settings.kStates[i];
    // When Enter or Wait returns false, the dial ends with error 0 and an empty link rather than
    // with a line failure.
    if (!control.Enter(state) || !control.Wait(settings.delays[i]))
      return {ERROR_SUCCESS, ""};
    // Busy and no-answer are returned only after the ConnectDevice delay has passed, so the dial
    // fails in that state.
    if (state == RASCS_ConnectDevice && settings.outcome == SimulatedModemSettings::Outcome::Busy) {
      return {ERROR_LINE_BUSY, ""};
    }
    if (state == RASCS_ConnectDevice &&
        settings.outcome == SimulatedModemSettings::Outcome::NoAnswer) {
      return {ERROR_NO_ANSWER, ""};
    }
    if (state == RASCS_Authenticate && settings.checkCredentials &&
        (request.userName != settings.userName || request.password != settings.password)) {
      return {ERROR_AUTHENTICATION_FAILURE, ""};
    }
  }
  // "up" holds no drop time, so IsUp answers true for it and WaitWhileUp waits until control stops
  // it.
  if (settings.dropAfter.count() == 0)
    return {ERROR_SUCCESS, "up"};
  return {ERROR_SUCCESS, DropLink(Clock::now() + settings.dropAfter)};
}

bool SimulatedModem::WaitWhileUp(const std::string& link, DialControl& control) {
  Clock::time_point dropAt;
  if (!DropTime(link, dropAt)) {
    while (control.Wait(std::chrono::hours(1))) {
    }
    return false;
  }
  // Rounded up so the wait never ends before the drop; a drop already past gives a wait of 0 ms.
  const auto remaining = std::chrono::ceil<milliseconds>(dropAt - Clock::now());
  return control.Wait(std::max(remaining, milliseconds(0)));
}

bool SimulatedModem::IsUp(const std::string& link) const {
  Clock::time_point dropAt;
  return !DropTime(link, dropAt) || Clock::now() < dropAt;
}

}  // namespace platform::ras
