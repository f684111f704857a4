#include "platform/ras/ChatScript.h"

#include <algorithm>

#include "platform/ras/PppdOutput.h"

namespace platform::ras {

bool IsChatSendString(const std::string& text) {
  return !text.empty() && text.size() <= 80 && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '\'' && c != '\\';
  });
}

bool IsDialString(const std::string& number) {
  constexpr std::string_view allowed = "0123456789*#+,;!@WwPpTt -()";
  return !number.empty() && number.size() <= 64 &&
         std::all_of(number.begin(), number.end(),
                     [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

std::string BuildChatScript(const ChatScriptSettings& settings) {
  const std::string marker(kStageMarker);
  std::string script;
  // The order matters only for chat's exit status; the driver reads the text.
  for (const char* answer :
       {"BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER", "VOICE"}) {
    script += "ABORT '" + std::string(answer) + "'\n";
  }
  script += "TIMEOUT " + std::to_string(settings.initTimeout.count()) + "\n";
  script += "SAY '" + marker + "PortOpened\\n'\n";
  script += "'' '" + settings.initString + "'\n";
  // A modem that missed the first command (still waking up) gets a plain AT.
  script += "OK-AT-OK '\\c'\n";
  script += "SAY '" + marker + "ConnectingDevice\\n'\n";
  script += "TIMEOUT " + std::to_string(settings.dialTimeout.count()) + "\n";
  script += "'' 'ATDT\\T'\n";
  script += "CONNECT '\\c'\n";
  return script;
}

std::vector<std::string> ChatArguments(const std::string& chatProgram,
                                       const std::string& scriptPath, const std::string& number) {
  // -T must come before the script (chat reads its options first).
  return {chatProgram, "-s", "-S", "-T", number, "-f", scriptPath};
}

}  // namespace platform::ras
