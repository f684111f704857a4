/*
 * Stores one session record as four keys of a "Session" section in a profile file, and reads it
 * back only when every key is present and valid. ReadSessionState checks the file's size before
 * loading it, then requires a non-empty entry, a caller, a start day number within range and a
 * Connected value of exactly "0" or "1". WriteSessionState sets the four keys, creates the parent
 * folder and saves the file for its owner only. RemoveSessionState deletes the file.
 */
#include "agent/SessionState.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/ProfileFile.h"

namespace agent {

namespace {

constexpr const char* kSection = "Session";
// A state the program writes is a few hundred bytes.
constexpr std::uintmax_t kMaxStateBytes = 4096;
// Days since 1899-12-30: years 1900 to 9999.
constexpr double kFirstDay = 1;
constexpr double kLastDay = 2958465;

std::optional<double> ParseDays(const std::string& text) {
  double days = 0;
  // The whole text must be consumed, so "37987.5x" is refused while "37987.5" is read; a NaN or
  // infinity is also refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(days) ||
      days < kFirstDay || days > kLastDay)
    return std::nullopt;
  return days;
}

std::string FormatDays(double days) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, days);
  // The shortest text that reads back to the same double, so ParseDays returns exactly the stored
  // value; a failed format writes "0", which ParseDays refuses as below kFirstDay.
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

}  // namespace

std::string SessionStateFileName(const std::string& logDir) {
  return logDir + "session.ini";
}

std::optional<TSessionState> ReadSessionState(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A missing file makes file_size fail, so no file reads as no state.
  if (error || size > kMaxStateBytes)
    return std::nullopt;
  platform::ProfileFile file;
  if (platform::ProfileFile::Load(path, file))
    return std::nullopt;
  const auto entry = file.Value(kSection, "Entry");
  const auto caller = file.Value(kSection, "Caller");
  const auto start = file.Value(kSection, "Start");
  const auto connected = file.Value(kSection, "Connected");
  // Start is parsed only when present; an absent or malformed one leaves days empty.
  const std::optional<double> days = start ? ParseDays(*start) : std::nullopt;
  if (!entry || entry->empty() || !caller || !days || !connected ||
      (*connected != "0" && *connected != "1"))
    return std::nullopt;
  return TSessionState{*entry, *caller, *days, *connected == "1"};
}

std::error_code WriteSessionState(const std::string& path, const TSessionState& state) {
  platform::ProfileFile file;
  for (const auto& [key, value] : {std::pair<const char*, std::string>{"Entry", state.Entry},
                                   {"Caller", state.Caller},
                                   {"Start", FormatDays(state.Start)},
                                   {"Connected", state.Connected ? "1" : "0"}}) {
    if (const std::error_code error = file.Set(kSection, key, value))
      return error;
  }
  std::error_code ignored;
  // Its error is dropped; only Save's result is returned.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return file.Save(path, platform::ProfileAccess::OwnerOnly);
}

std::error_code RemoveSessionState(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return error;
}

}  // namespace agent
