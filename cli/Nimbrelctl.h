// nimbrelctl's commands. Exit statuses: 0 done, 1 failed (the reason on the error
// stream), 2 the command line was wrong (usage on the error stream), 3 the line is not
// up, which is no error (status, or a dial hung up from elsewhere).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLineNotUp = 3;

// args without the program name.
int RunNimbrelctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Each command takes the arguments after its own word and prints its own usage for
// "--help" (exit 0) and for a wrong command line (exit 2).

// line list|dial|hangup ... [--phonebook FILE]
int RunLineCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// password encipher|decipher TEXT
int RunPasswordCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// connect|disconnect [--timeout SECONDS] [--mailbox NAME]
int RunConnectCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RunDisconnectCommand(const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err);
// status [--json] [--timeout SECONDS] [--mailbox NAME]: exit 0 when the line is up, 3
// when a copy answered and it is not
int RunStatusCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// packet encode [options] | packet decode HEX
int RunPacketCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// eval EXPRESSION...: each expression evaluated in turn with the whole function library
int RunEvalCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
