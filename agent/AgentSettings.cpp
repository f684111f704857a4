#include "agent/AgentSettings.h"

#include <algorithm>
#include <filesystem>

#include "base/IniFile.h"
#include "cipher/PasswordCipher.h"

namespace agent {

namespace {

base::TIniFile OpenSettings(const std::string& fileName) {
  return base::TIniFile(fileName, platform::ProfileAccess::OwnerOnly);
}

}  // namespace

TLoadedSettings LoadAgentSettings(const std::string& fileName,
                                  const std::function<int(bool asServer)>& applyRole) {
  const base::TIniFile ini = OpenSettings(fileName);
  TLoadedSettings loaded;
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
  }
  // A hand-edited day outside the month would select no day and file every session in
  // the following month.
  s.StartDay = std::clamp(ini.ReadInteger(kSettingsSection, "StartDay", 1), 1, 31);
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
}

}  // namespace agent
