// The session of one copy of the agent, without its window: the role, the entry the server
// dials and its credentials, the connection, who dialed and since when, the usage log of
// the billing month, and the protocol between copies. Every copy changes what it shows
// only when a notification arrives (the server also when it announces its own line), so
// all copies show the line as the server announces it.
//
// The session publishes one small view of itself through one change callback; the window
// renders it, the headless program prints it. Main thread only, except where noted.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agent/AgentBus.h"
#include "agent/RasHelpers.h"
#include "agent/UsageLog.h"
#include "base/DateTime.h"
#include "ipc/LineReport.h"

namespace agent {

// What the tray icon shows: the idle icon, the animation while the line changes, the
// connected icon.
enum class TrayIcon { Off, Cycling, On };

// How often a copy that shows the line up or changing checks it with the LAN: a change
// it missed while its link was down is made good within this.
inline constexpr std::chrono::seconds kLineCheckPeriod{10};

struct TSessionView {
  std::string Status;  // "On", "Off", "Connecting", a dial state's text ...
  std::string Caller;  // who asked for the line; stays on show after it went down
  std::string Error;   // the last error announced; cleared by the next notification
  bool SessionUp = false;
  base::TDateTime Start = 0;  // when the line came up; stays on show after it went down
  TrayIcon Icon = TrayIcon::Off;
  std::string Hint;  // the tray icon's tip
  // The Logs page: a month's log and the sessions since. Shared and never changed in
  // place, so a view is cheap to copy and a new list is a new pointer.
  std::shared_ptr<const std::vector<TSessionRow>> Rows =
      std::make_shared<const std::vector<TSessionRow>>();
  std::int64_t TotalSeconds = 0;  // of Rows
  bool operator==(const TSessionView&) const = default;
};

// What the user chose on the Options page (and the settings file holds).
struct TSessionOptions {
  bool AsServer = false;
  std::string Entry;  // the phone-book entry the server dials; "" when none is chosen
  std::string UserName;
  std::string Password;
  int StartDay = 1;  // first day of the billing month, 1 ... 31
};

// The line service as the session uses it; tests may stand in for any of it.
struct TLineFunctions {
  std::function<HRASCONN(const std::string& entry)> Find = FindConnection;
  std::function<DWORD(const RASDIALPARAMSA&, HRASCONN&)> Dial = StartDial;
  std::function<DWORD(HRASCONN)> HangUp = [](HRASCONN connection) {
    return HangUpConnection(connection);
  };
};

struct TSessionEnvironment {
  TAgentBus* Bus = nullptr;  // not owned; outlives the session
  std::function<base::TDateTime()> Clock = base::Now;
  std::string LogDir;  // ending with "/"
  TLineFunctions Line;
  // Told once, outside the bus handler, that another computer announces line states.
  std::function<void(const std::string& message)> Warn;
};

class TAgentSession {
 public:
  using ChangeHandler = std::function<void(const TSessionView&)>;
  // Sees every notification this copy handles, as it handles it (names and texts made
  // fit to show), including those the role then ignores.
  using PacketObserver = std::function<void(const TAgentPacket&)>;

  explicit TAgentSession(TSessionEnvironment environment);
  // Stops hearing the bus and the line service's events. A line that is up stays up.
  ~TAgentSession();
  TAgentSession(const TAgentSession&) = delete;
  TAgentSession& operator=(const TAgentSession&) = delete;

  // Starts hearing the bus, shows the line down and the current billing month's log,
  // then learns the line's state: a server takes up its entry's line when it is up
  // (announcing it), a client asks the LAN.
  void Start();
  // Stops hearing the bus.
  void Stop();

  const TSessionOptions& Options() const { return options_; }
  void SetOptions(TSessionOptions options);

  const TSessionView& View() const { return view_; }
  void SetChangeHandler(ChangeHandler handler);
  // Returns a key for RemoveObserver.
  int AddObserver(PacketObserver observer);
  void RemoveObserver(int key);

  // The On and Off buttons: a request to every copy, this one included.
  void RequestConnect();
  void RequestDisconnect();

  // The bus handler. A server takes no line state from the bus: it shows its own line as
  // it announces it, and only warns once when another computer announces a line.
  void HandleNotify(const TAgentPacket& packet);

  // True while this copy shows the line up or changing, or owes the server a question it
  // could not ask at once; its host then calls CheckLine
  // every kLineCheckPeriod. A line that is down needs no checking, so an idle copy keeps
  // no timer.
  bool WatchesLine() const { return lineState_ != ipc::LineState::Down || owesQuestion_; }
  // The server tells the copies that asked about the line what it does now (one that
  // missed the line coming up learns it); a client asks (one that missed it going down
  // learns it).
  void CheckLine();

  // What the line does, as this copy knows it; a server adds its month's total.
  ipc::TLineReport Report() const;
  // The time since the line came up, as the Remain clock shows it.
  std::string RemainText() const;

  const std::string& LogDir() const { return env_.LogDir; }
  std::string LogFileName(base::TDateTime date) const;
  // Shows the billing month of date on the Logs page.
  void LoadMonthLog(base::TDateTime date);
  // Shows a log file on the Logs page; false, with nothing changed, when it cannot be read.
  bool LoadLogFile(const std::string& path);

  HRASCONN Connection() const { return connection_; }
  bool SessionUp() const { return view_.SessionUp; }
  base::TDateTime StartTime() const { return view_.Start; }
  bool IsServer() const { return options_.AsServer; }
  TAgentBus& Bus() const { return *env_.Bus; }

 private:
  // Acts on a notification as it reaches this copy: requests on a server, line states
  // on the view.
  void Apply(const TAgentPacket& packet);
  // Sends a line state from the server, and applies it here at once when it is meant
  // for this copy too.
  void Announce(int32_t code, const std::string& receiver, const std::string& text);
  void DialEntry(const TAgentPacket& packet);
  void HangUpEntry(const TAgentPacket& packet);
  void AnswerQuery(const TAgentPacket& packet);
  // Tells one copy what the line does, alone.
  void ReportTo(const std::string& computer);
  // A client asks the server about the line, which makes the server keep telling it.
  void AskToBeTold();
  void ApplyReport(const TAgentPacket& packet);
  void ShowConnecting(const std::string& caller);
  void ShowConnected(const std::string& caller, base::TDateTime start);
  // The line went down: a server logs the session it showed.
  void ShowDisconnected();
  // Shows the line down, nothing more.
  void ShowLineDown();
  // A server that starts: takes up its entry's line when it is up, with the caller and
  // start its predecessor kept (SessionState.h), or logs the session that ended unseen.
  void TakeUpLeftSession();
  std::string StateFileName() const;
  void WriteSessionLog(const std::string& caller, base::TDateTime start);
  // Appends the session lines not yet stored, oldest first, and shows each once stored;
  // at the first that still fails, tells the user why and keeps it and the rest. True
  // when none is left.
  bool WriteUnwritten();
  void WarnOfOtherAnnouncer(const std::string& computer);
  // Tells the user, through the environment, once the main thread is free.
  void Warn(std::string message);
  // Makes this session the receiver of the line service's dial events.
  void TakeDialEvents();
  void SetCaller(const std::string& caller);
  std::string CallerText() const;
  void SetRows(std::vector<TSessionRow> rows);
  std::int64_t MonthTotalSeconds() const;
  void Publish();

  TSessionEnvironment env_;
  TSessionOptions options_;
  TSessionView view_;
  ChangeHandler changed_;
  std::map<int, PacketObserver> observers_;
  int nextObserver_ = 0;
  ipc::LineState lineState_ = ipc::LineState::Down;
  HRASCONN connection_ = 0;
  bool hearing_ = false;
  bool ownsDialEvents_ = false;
  bool warnedOfOtherAnnouncer_ = false;
  std::set<std::string> warnedLogs_;
  // The copies that asked the server about the line (they understand its reports), newest
  // last; bounded, as anyone on the LAN can ask under any name.
  std::deque<std::string> askers_;
  // When a client asked because a report to every copy arrived, in the last period.
  std::deque<base::TDateTime> askedAt_;
  bool owesQuestion_ = false;
  struct TUnwrittenLine {
    std::string Path;
    TSessionRow Row;
  };
  // Sessions whose log line could not be written yet (a full disk, an unwritable file).
  std::vector<TUnwrittenLine> unwritten_;
  // The month whose total a report carries, read once per month.
  mutable std::string monthFile_;
  mutable std::int64_t monthTotal_ = 0;
  // Hand-overs queued to the main thread find the session gone through this.
  std::shared_ptr<TAgentSession*> self_;

  // The caller for the dial notifier, which runs on the line service's thread.
  mutable std::mutex callerMutex_;
  std::string callerText_;
};

}  // namespace agent
