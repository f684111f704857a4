/*
 * Tells what the line is doing, as tab-separated fields or one JSON object, and exits 0 when the
 * line is up. RunStatusCommand first asks a copy running on this machine through its control
 * socket: QueryControlReport reads the report line and ReadControlRefusals reads an optional
 * refusal-count line after it. Where no copy answers there, QueryBusReport posts a query on the
 * bus and waits for the first report that parses. PrintLineStatus formats the report. With JSON,
 * the refusal counts from RefusalCountsJson are spliced into the object before its closing brace.
 */
#include "cli/StatusCommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include "agent/ControlChannel.h"
#include "agent/SessionControl.h"
#include "agent/UsageLog.h"
#include "base/AppPaths.h"
#include "base/DateTime.h"
#include "base/FormatDateTime.h"
#include "base/Synchronize.h"
#include "cli/Arguments.h"
#include "cli/BusNotifier.h"
#include "cli/LocalCopy.h"
#include "cli/Nimbrelctl.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/ReceivedText.h"
#include "ipc/Units.h"
#include "platform/CodePage.h"

namespace cli {

namespace {

constexpr const char* kStatusUsage =
    "usage: nimbrelctl status [--json] [--timeout SECONDS] [--mailbox NAME] [--secret-file FILE]\n"
    "\n"
    "  Prints what the line is doing: state, caller, and while it is up its start,\n"
    "  elapsed time and the month's logged total, one field per line (--json: one JSON\n"
    "  object). Asks the copy running on this machine through its control socket, else\n"
    "  the server on the bus (--mailbox), waiting up to the timeout (default 3 s).\n"
    "  Exit 0 when the line is up, 3 when it is not, 1 when no copy answered.\n"
    "  A copy on this machine whose bus refuses datagrams (a secret or AllowedHosts)\n"
    "  adds its counts of refusals by reason.\n"
    "  --secret-file FILE   the LAN's bus secret (owner-only file); without it, the file\n"
    "                       that NIMBREL_BUS_SECRET_FILE names, if set\n";

// A text of the system code page as a JSON string: UTF-8, with quotes, backslashes and
// control characters escaped.
std::string JsonString(std::string_view text) {
  std::string utf8;
  // Unmappable characters are replaced and do not fail the whole conversion.
  if (auto converted = platform::ToUtf8(text, platform::Unmappable::Replace)) {
    utf8 = std::move(*converted);
  } else {
    // Not text in the code page at all: keep what is plain ASCII.
    for (const char c : text)
      utf8 += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  }
  std::string json = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      // Bytes of 0x80 and above are UTF-8 by now and pass through unchanged.
      json += c;
    }
  }
  return json + "\"";
}

// The local broken-down time of a moment; nullopt if the system cannot tell it.
std::optional<std::tm> LocalTime(std::time_t moment) {
  std::tm local{};
  // A failed conversion gives nullopt, and the caller then prints no start.
  if (!::localtime_r(&moment, &local))
    return std::nullopt;
  return local;
}

// ISO 8601 with the offset from UTC: 2024-03-10T12:57:55+02:00.
std::string IsoDateTime(const std::tm& local) {
  // tm_gmtoff is seconds east of UTC. For example, 7200 gives 120 minutes and "+02:00", and -19800
  // gives '-' with 330 minutes and "-05:30".
  const long offset = local.tm_gmtoff;
  // No zone is a day away from UTC.
  const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (24 * 60));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

// As the window shows it: the program's date and time formats.
std::string ShownDateTime(const std::tm& local) {
  // tm counts years from 1900 and months from 0, hence the +1900 and +1.
  return base::DateTimeToStr(base::EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1,
                                                  local.tm_mday, local.tm_hour, local.tm_min,
                                                  local.tm_sec, 0));
}

}  // namespace

int LineStatusExit(const ipc::TLineReport& report) {
  return report.State == ipc::LineState::Up ? kExitDone : kExitLineNotUp;
}

void PrintLineStatus(const ipc::TLineReport& report, bool json, std::time_t now,
                     std::ostream& out) {
  const bool up = report.State == ipc::LineState::Up;
  // The report bounds the seconds, so the start is always a date the calendar holds.
  const std::optional<std::tm> start =
      up ? LocalTime(now - static_cast<std::time_t>(report.ElapsedSeconds)) : std::nullopt;
  if (json) {
    // JSON always carries all five keys. A line that is not up gives null for start and 0 for
    // elapsed_seconds, and a missing month total gives null.
    out << "{\"state\":" << JsonString(ipc::LineStateWord(report.State))
        << ",\"caller\":" << JsonString(report.Caller)
        << ",\"start\":" << (start ? JsonString(IsoDateTime(*start)) : "null")
        << ",\"elapsed_seconds\":" << (up ? report.ElapsedSeconds : 0)
        << ",\"month_total_seconds\":"
        << (report.MonthTotalSeconds ? std::to_string(*report.MonthTotalSeconds) : "null") << "}\n";
    return;
  }
  // Text output always has state and caller. Start and elapsed appear only while the line is up,
  // and the month total only when the report has one.
  out << "state\t" << ipc::LineStateWord(report.State) << "\n";
  out << "caller\t" << report.Caller << "\n";
  if (start)
    out << "start\t" << ShownDateTime(*start) << "\n";
  if (up)
    out << "elapsed\t" << agent::FormatDuration(report.ElapsedSeconds) << "\n";
  if (report.MonthTotalSeconds)
    out << "month total\t" << agent::FormatDuration(*report.MonthTotalSeconds) << "\n";
}

std::optional<ipc::TLineReport> QueryControlReport(agent::TControlClient& client,
                                                   std::chrono::milliseconds timeout) {
  namespace control = agent::control;
  // Exactly one line is read. A reply whose first word is not the report word gives nullopt, and
  // so does a report that does not parse.
  if (!client.Send(control::kRequestStatus))
    return std::nullopt;
  const auto line = client.ReadLine(timeout);
  if (!line)
    return std::nullopt;
  const auto parsed = control::ParseControlLine(*line);
  if (!parsed || parsed->Word != control::kReplyReport)
    return std::nullopt;
  return ipc::ParseLineReport(parsed->Text);
}

std::optional<std::string> ReadControlRefusals(agent::TControlClient& client,
                                               std::chrono::milliseconds timeout) {
  // A second read on the same connection: a missing line, or one with another word, means no
  // counts.
  const auto line = client.ReadLine(timeout);
  if (!line)
    return std::nullopt;
  const auto parsed = agent::control::ParseControlLine(*line);
  if (!parsed || parsed->Word != agent::control::kReplyRefused)
    return std::nullopt;
  return parsed->Text;
}

std::string RefusalCountsJson(std::string_view counts) {
  std::string json;
  while (!counts.empty()) {
    // find gives npos for the last pair, and min turns it into the end of the text. For example,
    // "host=0 untagged=12" first gives the pair "host=0" and leaves "untagged=12".
    const std::size_t end = std::min(counts.find(' '), counts.size());
    const std::string_view pair = counts.substr(0, end);
    // min keeps the skip past the space from running off the end of the last pair.
    counts.remove_prefix(std::min(end + 1, counts.size()));
    const std::size_t equals = pair.find('=');
    // A pair without '=' or with an empty name discards all the counts. This includes the empty
    // pair that a doubled space leaves.
    if (equals == std::string_view::npos || equals == 0)
      return {};
    const std::string_view number = pair.substr(equals + 1);
    // A number must be 1 to 20 decimal digits, so "untagged=x" discards the whole object.
    if (number.empty() || number.size() > 20 ||
        number.find_first_not_of("0123456789") != std::string_view::npos)
      return {};
    json += json.empty() ? "" : ",";
    json += JsonString(pair.substr(0, equals)) + ":" + std::string(number);
  }
  // Text with no pairs gives an empty string, so nothing is merged.
  return json.empty() ? std::string() : ",\"refused\":{" + json + "}";
}

namespace {

struct ReportWaiter {
  // Stays empty until a report parses, so an unparsable report leaves the wait open for a later
  // one.
  std::optional<ipc::TLineReport> report;

  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
    if (packet.MsgId == ipc::NM_LINEREPORT && !report)
      report = ipc::ParseLineReport(packet.MSG);
  }
};

}  // namespace

BusQuery QueryBusReport(ipc::TCustomNotify& notifier, const std::string& asker,
                        std::chrono::milliseconds timeout, ipc::TLineReport& report) {
  // The same flow as FollowSession: the handler goes on before the Listening check and comes off
  // on every return.
  ReportWaiter waiter;
  const auto handler = ipc::TNotifyPacketEvent::Of<&ReportWaiter::Handle>(waiter);
  notifier.AddHandler(handler);
  if (!notifier.Listening()) {
    notifier.RemoveHandler(handler);
    return BusQuery::Held;
  }
  notifier.Notify(ipc::NM_QUERYLINE, "", nullptr, asker);
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!waiter.report && std::chrono::steady_clock::now() < end)
    base::CheckSynchronize(std::chrono::milliseconds(5));
  notifier.RemoveHandler(handler);
  if (!waiter.report)
    return BusQuery::NoAnswer;
  // report is written only when the result is Answered.
  report = *waiter.report;
  return BusQuery::Answered;
}

int RunStatusCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed =
      ParseArguments(args, {"timeout", "mailbox", kSecretFileOption}, {"json"}, err);
  if (parsed && parsed->help) {
    out << kStatusUsage;
    return kExitDone;
  }
  const std::optional<std::chrono::seconds> waiting =
      parsed ? WaitingCommandTimeout(*parsed, "status", std::chrono::seconds(3), err)
             : std::nullopt;
  if (!waiting) {
    err << kStatusUsage;
    return kExitUsage;
  }
  // Started before anything is formatted or sent on the bus.
  ipc::StartUnits();  // the date formats, and the bus's packet class
  const std::chrono::seconds timeout = *waiting;
  const bool json = parsed->flags.count("json") != 0;

  ipc::TLineReport report;
  std::optional<std::string> refusals;
  if (auto copy = ConnectLocalCopy()) {
    const auto answer = QueryControlReport(copy->Client, timeout);
    if (!answer) {
      // The error names the socket path, so a copy that connects but gives no report fails here
      // and the bus is not tried.
      err << "nimbrelctl: the copy on " << copy->Path << " gave no line report\n";
      return kExitFailed;
    }
    report = *answer;
    // The refusal line gets its own full timeout, so a copy that sends none can double the wait.
    refusals = ReadControlRefusals(copy->Client, timeout);
  } else {
    const auto notifier = MakeBusNotifier(*parsed, err);
    if (!notifier)
      return kExitFailed;
    if (parsed->Has("mailbox"))
      notifier->SetMailBox(parsed->Option("mailbox"));
    // This machine's name goes as the asker.
    switch (QueryBusReport(*notifier, base::GetLocalComputerName(), timeout, report)) {
      case BusQuery::Answered:
        break;
      case BusQuery::Held:
        err << "nimbrelctl: another copy runs on this machine and holds the bus port, but "
               "no copy answers on a control socket here ("
            << JoinedPaths(LocalControlPaths()) << "); cannot ask\n";
        return kExitFailed;
      case BusQuery::NoAnswer:
        err << "nimbrelctl: no copy answered within the timeout\n";
        return kExitFailed;
    }
  }
  // JSON is built in a buffer so the refusal member can go just before the last '}'. For example,
  // {...,"month_total_seconds":null} becomes
  // {...,"month_total_seconds":null,"refused":{"host":0}}.
  if (refusals && json) {
    std::ostringstream object;
    PrintLineStatus(report, json, std::time(nullptr), object);
    std::string text = object.str();
    const std::size_t close = text.rfind('}');
    if (close != std::string::npos)
      text.insert(close, RefusalCountsJson(*refusals));
    out << text;
  } else {
    PrintLineStatus(report, json, std::time(nullptr), out);
    // In text form the counts are shown as sent, limited to 256 bytes through ShownText.
    if (refusals)
      out << "refused\t" << ipc::ShownText(*refusals, 256) << "\n";
  }
  // The exit status follows the line state even after a successful print: 0 when up,
  // kExitLineNotUp otherwise.
  return LineStatusExit(report);
}

}  // namespace cli
