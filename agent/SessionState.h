// The server's running session, kept in a small file of its own: which entry's line is
// up, who asked for it and since when. A server killed or ended while the line is up
// finds the line again when it starts; with this file it also knows the session's true
// caller and start, and logs that session once, when it ends.
#pragma once

#include <optional>
#include <string>
#include <system_error>

#include "base/DateTime.h"

namespace agent {

struct TSessionState {
  std::string Entry;
  std::string Caller;
  // When the line came up; while it is being dialed, when the dial began.
  base::TDateTime Start = 0;
  // False while the line is being dialed: a server killed then must still know who asked,
  // but a line that never came up is no session.
  bool Connected = false;
  bool operator==(const TSessionState&) const = default;
};

// "session.ini" in the log folder (logDir ends with "/"): the server's own, beside the
// logs it completes.
std::string SessionStateFileName(const std::string& logDir);

// The state in path; nullopt when there is none or it is not one the program wrote (the
// file can be edited: it is read bounded and checked).
std::optional<TSessionState> ReadSessionState(const std::string& path);

// Replaces path atomically with state, readable by its owner only.
std::error_code WriteSessionState(const std::string& path, const TSessionState& state);

// Removes path; a missing file is no error.
std::error_code RemoveSessionState(const std::string& path);

}  // namespace agent
