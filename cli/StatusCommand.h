// nimbrelctl status: what the line is doing, asked of the copy on this machine (its
// control channel) or, where none runs, of the server on the bus.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "ipc/LineReport.h"

namespace agent {
class TControlClient;
}
namespace ipc {
class TCustomNotify;
}

namespace cli {

// 0 when the line is up, kExitLineNotUp otherwise.
int LineStatusExit(const ipc::TLineReport& report);

// The report one field per line ("name<TAB>value"), or as one JSON object; now is the
// moment the report was taken, from which the start of an up line is reckoned.
void PrintLineStatus(const ipc::TLineReport& report, bool json, std::time_t now, std::ostream& out);

// The refusal counts a copy added to its report ("host=0 untagged=3 ..."): one line
// "refused\t..." or, as JSON, an object "refused" to merge (without braces: ,"refused":{...}).
// Counts that are no "word=number" pairs give nothing.
std::string RefusalCountsJson(std::string_view counts);

// After QueryControlReport: the copy's refusal counts if it sent them; waits at most
// timeout for the line (the copy writes it with the report, then hangs up).
std::optional<std::string> ReadControlRefusals(agent::TControlClient& client,
                                               std::chrono::milliseconds timeout);

// Asks the copy behind client; nullopt when its answer is no report or does not come in
// time.
std::optional<ipc::TLineReport> QueryControlReport(agent::TControlClient& client,
                                                   std::chrono::milliseconds timeout);

enum class BusQuery { Answered, NoAnswer, Held };

// Posts NM_QUERYLINE with asker as its text to every copy on notifier and waits for the
// first NM_LINEREPORT that parses; other notifications are ignored. Held when the
// notifier cannot listen (another process holds this machine's mailbox): nothing is
// asked then. Main thread.
BusQuery QueryBusReport(ipc::TCustomNotify& notifier, const std::string& asker,
                        std::chrono::milliseconds timeout, ipc::TLineReport& report);

}  // namespace cli
