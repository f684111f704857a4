// The server's answer to a copy that asks what the line is doing (NM_QUERYLINE): the
// state, who dialed, how long ago, and the month's logged total. It travels as the text
// of an NM_LINEREPORT notification, so copies that start while the line is up show it at
// once instead of waiting for the next change.
//
// Text form: "1", state word, elapsed seconds, month total seconds (or "-" when the
// sender keeps no log), caller; separated by ";". Printable, so the text passes the
// cleaning every received text gets. The caller comes last and may itself hold ";" (only
// the first four separate), so later versions can add fields before it only by raising
// the version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

enum class LineState { Down, Connecting, Up, Disconnecting };

// "down", "connecting", "up", "disconnecting".
const char* LineStateWord(LineState state);

struct TLineReport {
  LineState State = LineState::Down;
  std::string Caller;                             // who asked for the line; "" when unknown
  std::int64_t ElapsedSeconds = 0;                // since the line came up (0 unless up)
  std::optional<std::int64_t> MonthTotalSeconds;  // a server's logged sessions this month
  bool operator==(const TLineReport&) const = default;
};

std::string EncodeLineReport(const TLineReport& report);

// The report in text, or nullopt when it is not one. The text comes from the LAN: numbers
// are bounded (no more than kMaxReportedSeconds), the caller is cleaned and cut as every
// received computer name is (ipc/ReceivedText.h).
inline constexpr std::int64_t kMaxReportedSeconds = std::int64_t{10} * 366 * 24 * 3600;
std::optional<TLineReport> ParseLineReport(std::string_view text);

}  // namespace ipc
