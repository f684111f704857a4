/*
 * Pairs each AgentTextId with its default English text in one table and registers it as the string
 * table of the module this code is linked into. AgentText then looks a text up by its id through
 * platform::LoadResString, so a language component that supplies a translation for the same id
 * replaces the default without any caller changing.
 */
#include "agent/AgentTexts.h"

#include "platform/user32/StringTable.h"

namespace agent {

namespace {

// The placeholders in each text must match what its callers pass to base::Format, as the header's
// comments count them: kTextSettingsNotPrivate takes the file name and the system message (two
// %s), and kTextLogDamaged takes the log name and two numbers (%s, %d, %d).
constexpr platform::StringResource kTable[] = {
    {kTextConnecting, "Connecting"},
    {kTextDisconnecting, "Disconnecting"},
    {kTextOff, "Off"},
    {kTextOn, "On"},
    {kTextBadParameters, "Parameters are incorrect."},
    {kTextNoConnect, "Nimbrel -- No connect"},
    {kTextConnectedBy, "Nimbrel -- Connected by "},
    {kTextTotalTimes, "Total times"},
    {kTextCaption, "Nimbrel.ver 1.0"},
    {kTextOtherAnnouncer,
     "Another computer (%s) is announcing the state of a dial-up line on this LAN. Only one "
     "copy may run as server: that computer is a second server, or the announcements are "
     "forged. This server shows and logs its own line only."},
    {kTextCannotHear, "Cannot hear the LAN: its port is in use here"},
    {kTextSessionEndedUnseen,
     "The line of the session that %s started at %s went down while Nimbrel was not "
     "running. The session is logged as lasting until %s, when this server noticed; "
     "correct the log if you know better."},
    {kTextLogNotWritten,
     "The session of %s since %s could not be written to the log %s: %s. It is not on the "
     "Logs page; Nimbrel keeps it and writes it with the next session or when it ends."},
    {kTextLogLost,
     "These sessions could not be written to the log and are lost when Nimbrel ends; note "
     "them:%s"},
    {kTextSettingsUnreadable,
     "The settings file %s cannot be read: %s. Nimbrel starts with its defaults (as a "
     "client) and will not overwrite the file."},
    {kTextSettingsMadePrivate,
     "The settings file %s holds the dial password and could be read by other users; it "
     "is now readable by you only."},
    {kTextSettingsNotPrivate,
     "The settings file %s holds the dial password and can be read by other users, and "
     "Nimbrel could not change that: %s."},
    {kTextLogDamaged,
     "The log %s has lines that are not sessions, the first at line %d (%d in all). They "
     "are left out of the Logs page and the total."},
    {kTextLogUnreadable,
     "The log %s cannot be read: %s. It is left out of the Logs page and the total."},
    {kTextHangUpFailed,
     "The line could not be hung up: it is still up after 5 seconds. Try again, or hang it "
     "up on the server."},
    {kTextNotifyConnectedBy, "Connected by %s"},
    {kTextNotifyDisconnected, "Disconnected"},
    {kTextNotifyLineError, "Dial-up line error"},
    {kTextAutostartNotWritten,
     "Nimbrel cannot start with the desktop: its autostart entry %s cannot be written: %s."},
    {kTextAutostartNotRemoved,
     "The autostart entry %s cannot be removed: %s. Nimbrel still starts with the desktop."},
};

// Registered in the module this code is linked into, where the language component's
// translations replace them.
const platform::StringTableRegistration kTexts(platform::ThisModule(), kTable);

}  // namespace

// The id's unsigned value is the key the table was registered under, so an id must keep its number
// for existing translations to stay attached to it.
std::string AgentText(AgentTextId id) {
  return platform::LoadResString(id);
}

}  // namespace agent
