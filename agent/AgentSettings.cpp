#include "agent/AgentSettings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "agent/AgentTexts.h"
#include "base/Format.h"
#include "base/IniFile.h"
#include "cipher/PasswordCipher.h"
#include "platform/ProfileFile.h"

namespace agent {

namespace {

base::TIniFile OpenSettings(const std::string& fileName) {
  return base::TIniFile(fileName, platform::ProfileAccess::OwnerOnly);
}

}  // namespace

namespace {

// A settings file written by hand (as the README shows) gets the umask's mode, often
// readable by everyone; the enciphered password in it is no secret to anyone who can
// read it.
void KeepPasswordPrivate(const std::string& fileName, std::vector<std::string>& notices) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0 || (info.st_mode & 077) == 0)
    return;
  const mode_t ownerOnly = info.st_mode & 0700;
  if (::chmod(fileName.c_str(), ownerOnly) == 0) {
    notices.push_back(base::Format(AgentText(kTextSettingsMadePrivate), {fileName}));
  } else {
    notices.push_back(
        base::Format(AgentText(kTextSettingsNotPrivate),
                     {fileName, std::error_code(errno, std::system_category()).message()}));
  }
}

}  // namespace

TLoadedSettings LoadAgentSettings(const std::string& fileName,
                                  const std::function<int(bool asServer)>& applyRole) {
  TLoadedSettings loaded;
  platform::ProfileFile probe;
  if (const std::error_code unread = platform::ProfileFile::Load(fileName, probe)) {
    loaded.Notices.push_back(
        base::Format(AgentText(kTextSettingsUnreadable), {fileName, unread.message()}));
    loaded.Unreadable = true;
  }
  const base::TIniFile ini = OpenSettings(fileName);
  TAgentSettings& s = loaded.Settings;
  s.AsServer = ini.ReadBool(kSettingsSection, "AsServer", false);
  const int entryCount = applyRole(s.AsServer);
  if (s.AsServer) {
    const int entry = ini.ReadInteger(kSettingsSection, "Entry", -1);
    s.Entry = entry >= 0 && entry < entryCount ? entry : -1;
  }
  if (s.Entry >= 0) {
    s.UserName = ini.ReadString(kSettingsSection, "UserName", "");
    try {
      s.Password = cipher::CipherPassword(ini.ReadString(kSettingsSection, "Password", ""), true);
    } catch (...) {
      loaded.PasswordError = std::current_exception();
    }
    if (ini.ValueExists(kSettingsSection, "Password"))
      KeepPasswordPrivate(fileName, loaded.Notices);
  }
  // A hand-edited day outside the month would select no day and file every session in
  // the following month.
  s.StartDay = std::clamp(ini.ReadInteger(kSettingsSection, "StartDay", 1), 1, 31);
  s.Autostart = ini.ReadBool(kDesktopSection, "Autostart", false);
  s.Notifications = ini.ReadBool(kDesktopSection, "Notifications", true);
  return loaded;
}

void SaveAgentSettings(const std::string& fileName, const TAgentSettings& settings) {
  // An installed copy's settings folder may not exist yet; a failure to create it shows
  // as the write error below.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ignored);
  base::TIniFile ini = OpenSettings(fileName);
  ini.WriteBool(kSettingsSection, "AsServer", settings.AsServer);
  ini.WriteInteger(kSettingsSection, "Entry", settings.Entry);
  if (settings.Entry >= 0) {
    ini.WriteString(kSettingsSection, "UserName", settings.UserName);
    ini.WriteString(kSettingsSection, "Password", cipher::CipherPassword(settings.Password, false));
  }
  ini.WriteInteger(kSettingsSection, "StartDay", settings.StartDay);
  ini.WriteBool(kDesktopSection, "Autostart", settings.Autostart);
  ini.WriteBool(kDesktopSection, "Notifications", settings.Notifications);
}

}  // namespace agent
