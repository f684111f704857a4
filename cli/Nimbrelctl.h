// nimbrelctl's commands. Exit statuses: 0 done, 1 failed (the reason on the error
// stream), 2 the command line was wrong (usage on the error stream).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// args without the program name.
int RunNimbrelctl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// "line list|dial|hangup ...": args after "line", options removed; phoneBook empty for
// the default phone book.
int RunLineCommand(const std::vector<std::string>& args, const std::string& phoneBook,
                   std::ostream& out, std::ostream& err);

// "eval TEXT...": args after "eval", taken as they stand (a text may begin with "-").
// Exit 2 also for a text that does not translate.
int RunEvalCommand(const std::vector<std::string>& texts, std::ostream& out, std::ostream& err);

}  // namespace cli
