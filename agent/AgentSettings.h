// The agent's settings file: section "Configuration" with the role, the phone-book entry
// (by its position in the entry list), the dial credentials (the password enciphered) and
// the first day of the billing month; section "Desktop" with what the window does on the
// user's desktop (starting with the session, notifications while it is hidden), kept
// apart so that older copies, which ignore a section they do not know, read the file as
// before. Read once at start-up, written once at shut-down.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace agent {

inline constexpr const char* kSettingsSection = "Configuration";
inline constexpr const char* kDesktopSection = "Desktop";

struct TAgentSettings {
  bool AsServer = false;
  int Entry = -1;  // position in the phone-book entry list; -1 = none
  std::string UserName;
  std::string Password;  // plain text; the file holds it enciphered
  int StartDay = 1;      // 1 ... 31
  // The window starts with the desktop session (an autostart entry).
  bool Autostart = false;
  // The line's changes are told in a desktop notification while the window is hidden.
  bool Notifications = true;
};

struct TLoadedSettings {
  TAgentSettings Settings;
  // The cipher's error for a damaged "Password" value, null when there was none. The
  // rest of the settings are read all the same; the caller reports the error once its
  // window is complete.
  std::exception_ptr PasswordError;
  // What the user should hear of the file itself, each naming the file and the reason:
  // it could not be read (so the defaults were taken: a server starts as a client), or
  // it holds a password others could read and was made owner-only (or could not be).
  std::vector<std::string> Notices;
  // The file exists but could not be read: the settings are the defaults, not the
  // user's, and nothing should be made to follow them (the autostart entry).
  bool Unreadable = false;
};

// Reads the settings file; a missing file or key gives the defaults. applyRole is called
// with the role as soon as it is read and returns how many entries the entry list holds
// for that role (a client's list is empty): "Entry" is read only for a server, and an
// index outside the list selects none. Credentials are read only when an entry is
// selected. "StartDay" is clamped into 1 ... 31. "Autostart" and "Notifications" are read
// from section "Desktop". A file that holds a password and that
// others may read is made readable by its owner only.
TLoadedSettings LoadAgentSettings(const std::string& fileName,
                                  const std::function<int(bool asServer)>& applyRole);

// Writes "AsServer", "Entry", then (only with an entry selected) "UserName" and the
// enciphered "Password", then "StartDay", then "Autostart" and "Notifications" in section
// "Desktop"; other keys keep their values. The file is
// created readable by its owner only and every write replaces it atomically. Raises
// base::EIniFileException "Unable to write to <file>"; the keys after a failed one are
// not written.
void SaveAgentSettings(const std::string& fileName, const TAgentSettings& settings);

}  // namespace agent
