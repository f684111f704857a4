// The chat script the pppd driver hands to chat(8) for a modem entry: initialise the
// modem, dial, wait for CONNECT, and say each stage as it is reached so that the dial's
// states follow the modem (chat's SAY goes to its standard error, which pppd passes on).
//
// The ABORT strings are the modem's own failure answers; chat then ends with
// "Failed (BUSY)" and the like, which the driver reads (PppdOutput.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform::ras {

struct ChatScriptSettings {
  std::string initString = "ATZ";
  // How long the modem may take to answer the initialisation, and to connect once dialed.
  std::chrono::seconds initTimeout{5};
  std::chrono::seconds dialTimeout{60};
};

// Whether text may go into the script as a send string: printable ASCII without the
// quote and backslash that chat would read as its own syntax, at most 80 characters.
bool IsChatSendString(const std::string& text);

// Whether number is a Hayes dial string (digits, * # + , ; ! @ W P T and spaces, hyphens
// and parentheses for the eye), 1 to 64 characters. chat puts it in place of \T.
bool IsDialString(const std::string& number);

// The script's text; settings.initString must pass IsChatSendString.
std::string BuildChatScript(const ChatScriptSettings& settings);

// chat's arguments for running scriptPath with number in place of \T: chat logs to its
// standard error, not to syslog.
std::vector<std::string> ChatArguments(const std::string& chatProgram,
                                       const std::string& scriptPath, const std::string& number);

}  // namespace platform::ras
