/*
 * Runs the agent session with no window until a stop signal. The signal handler only records which
 * signal came, and the serving loop polls that value. Bus, session and control live in an inner
 * scope, so they are torn down before string translation and the units are ended. A control socket
 * already answered by another copy ends the run with status 1. A control socket that fails for any
 * other reason is only logged, and the session then runs without local control.
 */
#include "agent/HeadlessProgram.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>

#include "agent/AgentPaths.h"
#include "agent/AgentSession.h"
#include "agent/AgentSettings.h"
#include "agent/ControlChannel.h"
#include "agent/NotifierBus.h"
#include "agent/RasHelpers.h"
#include "agent/SessionControl.h"
#include "agent/StopSignals.h"
#include "base/FormatDateTime.h"
#include "base/Synchronize.h"
#include "ipc/Units.h"
#include "platform/ras/PhoneBook.h"
#include "ui/langfile/LocaleId.h"
#include "ui/langfile/StringTranslation.h"

namespace agent {

namespace {

// Settings as the window would load them; the entry by its name in the phone book.
TSessionOptions LoadOptions(const std::string& file, std::ostream& log) {
  std::vector<std::string> entries;
  // Names are read only for a server setup; the count returned is that of the list that
  // settings.Entry indexes below.
  const TLoadedSettings loaded = LoadAgentSettings(file, [&](bool asServer) {
    if (asServer)
      GetEntryNames(entries);
    return static_cast<int>(entries.size());
  });
  const TAgentSettings& settings = loaded.Settings;
  for (const std::string& notice : loaded.Notices)
    log << "nimbrel: " << notice << std::endl;
  // The exception is rethrown only to get its text; the password stays empty and loading goes on.
  if (loaded.PasswordError) {
    try {
      std::rethrow_exception(loaded.PasswordError);
    } catch (const std::exception& error) {
      log << "nimbrel: " << file << ": the stored password cannot be read (" << error.what()
          << "); dialing without it" << std::endl;
    }
  }
  TSessionOptions options;
  options.AsServer = settings.AsServer;
  if (settings.Entry >= 0)
    options.Entry = entries[static_cast<std::size_t>(settings.Entry)];
  options.UserName = settings.UserName;
  options.Password = settings.Password;
  options.StartDay = settings.StartDay;
  return options;
}

// One line per change of what a window would show.
class ViewPrinter {
 public:
  explicit ViewPrinter(std::ostream& log) : log_(log) {}
  void operator()(const TSessionView& view) {
    // A connected line takes the place of the status line; it is printed again when the start time
    // changes, i.e. for a new session, not just when the session comes up.
    if (view.SessionUp && (!shown_.SessionUp || view.Start != shown_.Start))
      log_ << "nimbrel: connected by " << view.Caller << " since "
           << base::DateTimeToStr(view.Start) << std::endl;
    else if (view.Status != shown_.Status)
      log_ << "nimbrel: " << view.Status << std::endl;
    // A cleared error prints nothing; the same error repeated in later views is printed once.
    if (!view.Error.empty() && view.Error != shown_.Error)
      log_ << "nimbrel: error: " << view.Error << std::endl;
    // Keeping the whole view makes each comparison against what was last printed, not against the
    // previous call.
    shown_ = view;
  }

 private:
  std::ostream& log_;
  TSessionView shown_;
};

// Runs hand-overs until a stop signal arrives, checking the line with the LAN while the
// session watches it; with the line down it sleeps until something arrives.
void ServeUntilStopped(TAgentSession& session, const std::atomic<int>& stoppedBy) {
  using Clock = std::chrono::steady_clock;
  // Empty while the session does not watch the line. The first pass that finds it watched only
  // schedules a check: a line watched from time t is first checked at t plus kLineCheckPeriod.
  std::optional<Clock::time_point> nextCheck;
  while (stoppedBy == 0) {
    const Clock::time_point now = Clock::now();
    if (!session.WatchesLine()) {
      nextCheck.reset();
    } else if (!nextCheck) {
      nextCheck = now + kLineCheckPeriod;
    } else if (now >= *nextCheck) {
      session.CheckLine();
      nextCheck = now + kLineCheckPeriod;
    }
    // Measured again from the current time, after a CheckLine that may have taken a while. With no
    // check due, the wait is one hour; a past deadline clamps to zero.
    const auto wait = nextCheck
                          ? std::chrono::ceil<std::chrono::milliseconds>(*nextCheck - Clock::now())
                          : std::chrono::milliseconds(std::chrono::hours(1));
    base::CheckSynchronize(std::max(wait, std::chrono::milliseconds(0)));
  }
}

}  // namespace

int RunHeadless(const TProgramOptions& options, std::ostream& log) {
  std::atomic<int> stoppedBy{0};
  // The handler only stores the signal number; zero means still running.
  const StopSignals stopSignals([&](int signal) { stoppedBy = signal; });
  ipc::StartUnits();
  // The texts it prints are the window's, in the language the window would choose.
  try {
    // A damaged language file is still used as far as it reads; its user hears where.
    ui::UseLanguageFiles(ui::SystemDefaultLangId(), [&log](const std::string& warning) {
      log << "nimbrel: " << warning << std::endl;
    });
  } catch (const std::exception& error) {
    log << "nimbrel: " << error.what() << "; texts stay untranslated" << std::endl;
  }
  // The scope ends before EndStringTranslation and EndUnits, so every object built in it is
  // destroyed first.
  int status = 0;
  {
    if (!options.PhoneBook.empty())
      platform::ras::SetPhoneBookPath(options.PhoneBook);
    const std::string settingsFile =
        options.SettingsFile.empty() ? SettingsFileName() : options.SettingsFile;
    UseBusScopeOf(settingsFile);
    TNotifierBus bus;
    bus.SetRefusalReport(
        [&log](const std::string& line) { log << "nimbrel: " << line << std::endl; });
    TSessionEnvironment environment;
    environment.Bus = &bus;
    environment.LogDir = options.LogDir.empty() ? LogDirectory() : options.LogDir;
    environment.Warn = [&log](const std::string& message) {
      log << "nimbrel: " << message << std::endl;
    };
    TAgentSession session(std::move(environment));
    session.SetOptions(LoadOptions(settingsFile, log));
    session.SetChangeHandler(ViewPrinter(log));

    // Declared after session and bus, so it is destroyed before both.
    TSessionControl control(session, nullptr);
    control.SetBusRefusals([&bus] { return bus.Refusals(); });
    const std::string socket =
        options.ControlSocket.empty() ? ControlSocketPath() : options.ControlSocket;
    std::string message;
    switch (control.Listen(socket,
                           options.ControlGroup ? TControlServer::Access::OwnerAndGroup
                                                : TControlServer::Access::Owner,
                           message)) {
      case TControlServer::OpenStatus::Opened:
        break;
      // Status 1 keeps the session from starting. Failed leaves status 0 and goes on without a
      // control socket.
      case TControlServer::OpenStatus::InUse:
        log << "nimbrel: another copy already runs here (it answers on " << socket << ")"
            << std::endl;
        status = 1;
        break;
      case TControlServer::OpenStatus::Failed:
        log << "nimbrel: no local control: " << message << std::endl;
        break;
    }
    if (status == 0) {
      session.Start();
      // A bus that does not hear after Start leaves its reason in the session's view, which is
      // printed instead of the ready line.
      if (!bus.Hears()) {
        log << "nimbrel: " << session.View().Error << std::endl;
        status = 1;
      } else {
        log << "nimbrel: ready as " << (session.IsServer() ? "server" : "client") << " on "
            << bus.ComputerName() << std::endl;
        ServeUntilStopped(session, stoppedBy);
        // Any signal other than SIGINT is reported as a termination.
        log << "nimbrel: " << (stoppedBy == SIGINT ? "interrupted" : "terminated")
            << "; a line that is up stays up" << std::endl;
      }
      // The headless copy changes no setting, so the settings file is left as it is: an
      // administrator's file is never rewritten behind their back.
    }
  }
  ui::EndStringTranslation();
  ipc::EndUnits();
  return status;
}

}  // namespace agent
