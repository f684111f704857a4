/*
 * Turns a TLineReport into its ";"-separated text and back. kStateWords serves both directions.
 * Encoding writes the version, state word, elapsed seconds, the month total or "-", and the cut
 * caller. Parsing splits on the first four separators only, then rejects any field that is out of
 * form or out of range by returning nullopt, never by throwing.
 */
#include "ipc/LineReport.h"

#include <array>
#include <charconv>
#include <vector>

#include "ipc/ReceivedText.h"

namespace ipc {

namespace {

constexpr std::string_view kVersion = "1";
constexpr std::size_t kFieldCount = 5;
constexpr char kSeparator = ';';

constexpr std::array<std::pair<LineState, const char*>, 4> kStateWords{{
    {LineState::Down, "down"},
    {LineState::Connecting, "connecting"},
    {LineState::Up, "up"},
    {LineState::Disconnecting, "disconnecting"},
}};

// Accepts only a field that is entirely decimal digits. from_chars fails on empty text or a
// leading "+", the end check catches trailing characters, and the bounds refuse a leading "-" and
// anything over kMaxReportedSeconds. So "12x", "-1" and "" all give nullopt.
std::optional<std::int64_t> ParseSeconds(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > kMaxReportedSeconds)
    return std::nullopt;
  return value;
}

}  // namespace

const char* LineStateWord(LineState state) {
  for (const auto& [known, word] : kStateWords) {
    if (known == state)
      return word;
  }
  // An enum value outside the table is written as "down".
  return "down";
}

std::string EncodeLineReport(const TLineReport& report) {
  std::string text(kVersion);
  text += kSeparator;
  text += LineStateWord(report.State);
  text += kSeparator + std::to_string(report.ElapsedSeconds) + kSeparator;
  text += report.MonthTotalSeconds ? std::to_string(*report.MonthTotalSeconds) : "-";
  text += kSeparator + ShownText(report.Caller, kMaxComputerNameBytes);
  return text;
}

std::optional<TLineReport> ParseLineReport(std::string_view text) {
  // Only the caller may be long, and it is cut below; anything longer is not a report.
  if (text.size() > 256)
    return std::nullopt;
  std::vector<std::string_view> fields;
  // Cuts off kFieldCount - 1 = 4 fields at separators and leaves the rest as the caller, ";"
  // included. For "1;up;5;-;a;b" the fields are "1", "up", "5", "-" and "a;b". Fewer than four
  // separators give nullopt.
  while (fields.size() + 1 < kFieldCount) {
    const auto separator = text.find(kSeparator);
    if (separator == std::string_view::npos)
      return std::nullopt;
    fields.push_back(text.substr(0, separator));
    text.remove_prefix(separator + 1);
  }
  fields.push_back(text);
  if (fields[0] != kVersion)
    return std::nullopt;
  TLineReport report;
  bool known = false;
  // Words must match exactly, so "Up" or "up " is not a known state.
  for (const auto& [state, word] : kStateWords) {
    if (fields[1] == word) {
      report.State = state;
      known = true;
    }
  }
  const auto elapsed = ParseSeconds(fields[2]);
  if (!known || !elapsed)
    return std::nullopt;
  report.ElapsedSeconds = *elapsed;
  if (fields[3] != "-") {
    report.MonthTotalSeconds = ParseSeconds(fields[3]);
    if (!report.MonthTotalSeconds)
      return std::nullopt;
  }
  report.Caller = ShownText(fields[4], kMaxComputerNameBytes);
  return report;
}

}  // namespace ipc
