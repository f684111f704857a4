/*
 * Implements the client's send and listen commands. Each command parses its arguments with
 * ParseOptions against the options it allows. On --help it prints its usage and returns 0; on a
 * usage error it reports to err and returns 2. Otherwise it builds a TMailSlotNotify with
 * MakeNotifier, which sets the mailbox when one was given. send emits one notification. listen
 * registers a LinePrinter handler and calls base::CheckSynchronize in a loop until the count or
 * the deadline is reached, then removes the handler.
 */
#include "ipc/BusCommands.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/Synchronize.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/ReceivedText.h"

namespace ipc {

namespace {

// Optional fields stay empty unless their option was given; positional collects every argument
// that does not start with "--".
struct Options {
  std::vector<std::string> positional;
  std::optional<std::string> to, mailbox;
  std::optional<long> count;
  std::optional<double> timeout;
  bool help = false;
};

std::optional<long> ParseWhole(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  // Base-10 strtol; empty text, trailing characters ("12x") and out-of-range values (errno set)
  // all give nullopt.
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0)
    return std::nullopt;
  return value;
}

constexpr const char* kSendUsage =
    "usage: nimbrelctl send CODE [TEXT] [--to NAME] [--mailbox NAME] [--secret-file FILE]\n"
    "  sends one notification with CODE and TEXT to NAME (default: every copy)\n";
constexpr const char* kListenUsage =
    "usage: nimbrelctl listen [--count N] [--timeout SECONDS] [--mailbox NAME] "
    "[--secret-file FILE]\n"
    "  prints each notification heard, one line each, until N were heard or the time is up\n";

// Reads the options the command allows; an error text, or "" when all is well.
std::string ParseOptions(const std::vector<std::string>& args,
                         const std::vector<std::string>& allowed, Options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      options.positional.push_back(arg);
      continue;
    }
    // --help takes no value and does not stop parsing, so a later bad option still yields an error
    // instead of the usage on out.
    if (arg == "--help") {
      options.help = true;
      continue;
    }
    // Options outside the command's list are errors, so send rejects --count.
    if (std::find(allowed.begin(), allowed.end(), arg) == allowed.end())
      return "unknown option " + arg;
    if (i + 1 == args.size())
      return arg + " needs a value";
    // Each allowed option takes the next argument as its value, even one starting with "--": "--to
    // --mailbox" sets to to "--mailbox".
    const std::string& value = args[++i];
    if (arg == "--to") {
      options.to = value;
    } else if (arg == "--mailbox") {
      if (value.empty() || value.size() > 255)
        return "--mailbox needs a name of 1 to 255 bytes";
      options.mailbox = value;
    } else if (arg == "--count") {
      options.count = ParseWhole(value);
      if (!options.count || *options.count < 1)
        return "--count needs a whole number above 0";
    } else if (arg == "--timeout") {
      char* end = nullptr;
      const double seconds = std::strtod(value.c_str(), &end);
      // The negated comparison also rejects NaN, which compares false with everything.
      if (value.empty() || *end != '\0' || !(seconds >= 0) || seconds > 1e6)
        return "--timeout needs a number of seconds";
      options.timeout = seconds;
    }
  }
  return "";
}

std::unique_ptr<TMailSlotNotify> MakeNotifier(const Options& options) {
  auto notifier = std::make_unique<TMailSlotNotify>();
  if (options.mailbox)
    notifier->SetMailBox(*options.mailbox);
  return notifier;
}

// The longest name an envelope can carry.
constexpr std::size_t kMaxNameBytes = 255;

// Counts printed lines so the listen loop can stop at --count; it never sets Handled, so later
// handlers still run.
struct LinePrinter {
  std::ostream* out = nullptr;
  long printed = 0;
  // Names are passed to ShownText with the envelope's 255-byte limit and the message with its own
  // full size.
  void Handle(TCustomNotify&, TNotifyPacket& packet, bool&) {
    // One line per packet whatever it holds, and nothing that steers a terminal.
    const auto name = [](const std::string& text) { return ShownText(text, kMaxNameBytes); };
    *out << packet.MsgId << '\t' << name(packet.Dispatcher) << '\t' << name(packet.Receiver) << '\t'
         << name(packet.UserName) << '\t' << name(packet.PrgName) << '\t' << packet.ProcessId
         << '\t' << ShownText(packet.MSG, packet.MSG.size()) << std::endl;
    ++printed;
  }
};

}  // namespace

int RunSendCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string error = ParseOptions(args, {"--to", "--mailbox"}, options);
  if (error.empty() && options.help) {
    out << kSendUsage;
    return 0;
  }
  std::optional<long> code;
  // CODE is required and TEXT optional: one or two positionals.
  if (error.empty() && (options.positional.empty() || options.positional.size() > 2))
    error = "send needs CODE and at most one TEXT";
  // code is assigned inside the condition, and short-circuiting means positional[0] is read only
  // after the count check passed. The range check keeps the later int32 cast exact: "-5" passes,
  // "3000000000" fails.
  if (error.empty() &&
      (!(code = ParseWhole(options.positional[0])) || *code < INT32_MIN || *code > INT32_MAX))
    error = "CODE must be a 32-bit whole number: " + options.positional[0];
  if (!error.empty()) {
    err << "nimbrelctl send: " << error << "\n" << kSendUsage;
    return 2;
  }
  const std::string text = options.positional.size() == 2 ? options.positional[1] : "";
  // Without --to the receiver is empty; no object is attached.
  MakeNotifier(options)->Notify(static_cast<int32_t>(*code), options.to.value_or(""), nullptr,
                                text);
  return 0;
}

int RunListenCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options options;
  std::string error = ParseOptions(args, {"--count", "--timeout", "--mailbox"}, options);
  if (error.empty() && options.help) {
    out << kListenUsage;
    return 0;
  }
  if (error.empty() && !options.positional.empty())
    error = "unexpected argument " + options.positional[0];
  if (!error.empty()) {
    err << "nimbrelctl listen: " << error << "\n" << kListenUsage;
    return 2;
  }
  auto notifier = MakeNotifier(options);
  LinePrinter printer{&out};
  const auto handler = TNotifyPacketEvent::Of<&LinePrinter::Handle>(printer);
  notifier->AddHandler(handler);
  // A Listening() that is still false after AddHandler is taken to mean another copy holds the
  // mailbox.
  if (!notifier->Listening()) {
    err << "nimbrelctl listen: mailbox " << notifier->MailBox()
        << " is held by another copy on this machine\n";
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  // No --timeout means no deadline, so the loop ends only at the count, or never without --count.
  const std::optional<Clock::time_point> end =
      options.timeout
          ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(*options.timeout)))
          : std::nullopt;
  while (!(options.count && printer.printed >= *options.count) && !(end && Clock::now() >= end))
    base::CheckSynchronize(std::chrono::milliseconds(5));
  notifier->RemoveHandler(handler);
  // Returns 1 only when a count was asked for and not reached, e.g. --count 3 with 2 lines printed
  // before the timeout.
  return options.count && printer.printed < *options.count ? 1 : 0;
}

}  // namespace ipc
