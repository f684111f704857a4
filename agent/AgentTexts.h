// The agent's own texts in the program's string table, by the identifiers the language
// files translate them by.
#pragma once

#include <string>

namespace agent {

enum AgentTextId : unsigned {
  kTextConnecting = 65027,           // "Connecting"
  kTextDisconnecting = 65028,        // "Disconnecting"
  kTextOff = 65029,                  // "Off"
  kTextOn = 65030,                   // "On"
  kTextBadParameters = 65031,        // "Parameters are incorrect."
  kTextNoConnect = 65032,            // "Nimbrel -- No connect"
  kTextConnectedBy = 65033,          // "Nimbrel -- Connected by " (ends with a space)
  kTextTotalTimes = 65034,           // "Total times"
  kTextCaption = 65035,              // "Nimbrel.ver 1.0"
  kTextOtherAnnouncer = 65036,       // "Another computer (%s) is announcing ..." (one %s)
  kTextCannotHear = 65037,           // "Cannot hear the LAN: its port is in use here"
  kTextSessionEndedUnseen = 65038,   // "The line of the session that %s started ..." (three %s)
  kTextLogNotWritten = 65039,        // "The session of %s since %s could not be ..." (four %s)
  kTextLogLost = 65040,              // "These sessions could not be written ..." (one %s)
  kTextSettingsUnreadable = 65041,   // "The settings file %s cannot be read: %s. ..." (two %s)
  kTextSettingsMadePrivate = 65042,  // "The settings file %s holds the dial password ..." (one %s)
  kTextSettingsNotPrivate = 65043,   // "The settings file %s holds the dial password ..." (two %s)
  kTextLogDamaged = 65044,     // "The log %s has lines that are not sessions, first line %d ..."
  kTextLogUnreadable = 65045,  // "The log %s cannot be read: %s. ..." (two %s)
  kTextHangUpFailed = 65046,   // "The line could not be hung up ..."
  // Desktop notifications while the window is hidden.
  kTextNotifyConnectedBy = 65047,    // "Connected by %s" (one %s: the caller)
  kTextNotifyDisconnected = 65048,   // "Disconnected"
  kTextNotifyLineError = 65049,      // "Dial-up line error" (the title above the error text)
  kTextAutostartNotWritten = 65050,  // "Nimbrel cannot start with the desktop: ..." (two %s)
  kTextAutostartNotRemoved = 65051,  // "The autostart entry %s cannot be removed ..." (two %s)
};

// The current text of id (translated when a language is active), in the system code page.
std::string AgentText(AgentTextId id);

}  // namespace agent
