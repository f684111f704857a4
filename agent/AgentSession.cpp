#include "agent/AgentSession.h"

#include <algorithm>
#include <cmath>

#include "agent/AgentTexts.h"
#include "agent/RasError.h"
#include "agent/SessionState.h"
#include "base/Format.h"
#include "base/FormatDateTime.h"
#include "base/Synchronize.h"
#include "ipc/ReceivedText.h"
#include "platform/AsciiCase.h"
#include "platform/MailSlotEnvelope.h"

namespace agent {

namespace {

// The copies a server keeps telling about its line; an office has a few dozen.
constexpr std::size_t kMaxAskers = 128;

// How often a client asks, per check period, when told that a server started.
constexpr std::size_t kMaxAsksPerPeriod = 4;

// The session whose dial the line service reports to; main thread only. The line
// service has one sink per process, and tests run several sessions in one.
TAgentSession* dialEventOwner = nullptr;

}  // namespace

TAgentSession::TAgentSession(TSessionEnvironment environment)
    : env_(std::move(environment)), self_(std::make_shared<TAgentSession*>(this)) {
  view_.Status = AgentText(kTextOff);
  view_.Hint = AgentText(kTextNoConnect);
}

TAgentSession::~TAgentSession() {
  Stop();
  if (dialEventOwner == this) {
    // Waits for a dial event in progress, which may still read the caller.
    SetDialEventSink(nullptr);
    dialEventOwner = nullptr;
  }
}

void TAgentSession::Start() {
  hearing_ = true;
  env_.Bus->SetHandler([this](const TAgentPacket& packet) { HandleNotify(packet); });
  ShowLineDown();
  LoadMonthLog(env_.Clock());
  if (!env_.Bus->Hears())
    view_.Error = AgentText(kTextCannotHear);
  Publish();
  if (!env_.Bus->Hears())
    return;
  if (!IsServer()) {
    env_.Bus->Post(NM_QUERYLINE, env_.Bus->ComputerName());
    return;
  }
  if (!options_.Entry.empty())
    TakeUpLeftSession();
  // Every copy that understands a report learns the line from it and makes itself known
  // (CheckLine keeps telling those it knows); a server that started again knows none.
  env_.Bus->Send(NM_LINEREPORT, "*", ipc::EncodeLineReport(Report()));
}

void TAgentSession::TakeUpLeftSession() {
  const std::optional<TSessionState> saved = ReadSessionState(StateFileName());
  const bool savedHere = saved && platform::SameTextAscii(saved->Entry, options_.Entry);
  const base::TDateTime now = env_.Clock();
  if (const HRASCONN up = env_.Line.Find(options_.Entry); up != 0) {
    // The line outlived the copy that ran it (or was dialed outside the program).
    connection_ = up;
    const std::string caller = savedHere ? saved->Caller : env_.Bus->ComputerName();
    env_.Bus->Send(NM_CONNECTED, "*", caller);
    ShowConnected(caller, savedHere ? saved->Start : now);
    Publish();
  } else if (savedHere && !saved->Connected) {
    // Killed while dialing a line that never came up: no session. The copies that saw it
    // connecting would otherwise wait for it forever.
    RemoveSessionState(StateFileName());
    env_.Bus->Send(NM_DISCONNECTED, "*", "");
  } else if (savedHere) {
    // The line went down while no server watched it: when is not known, so the session
    // is logged up to now, and the user told, rather than lost.
    WriteSessionLog(saved->Caller, saved->Start);
    Publish();
    if (env_.Warn) {
      env_.Warn(base::Format(
          AgentText(kTextSessionEndedUnseen),
          {saved->Caller, base::DateTimeToStr(saved->Start), base::DateTimeToStr(now)}));
    }
  }
}

void TAgentSession::Stop() {
  if (!hearing_)
    return;
  hearing_ = false;
  env_.Bus->SetHandler(nullptr);
  if (!WriteUnwritten() && env_.Warn) {
    // The last chance to tell: these sessions are nowhere else.
    std::string lines;
    for (const TUnwrittenLine& line : unwritten_)
      lines += "\n" + FormatSessionLine(line.Row);
    env_.Warn(base::Format(AgentText(kTextLogLost), {lines}));
  }
}

void TAgentSession::SetOptions(TSessionOptions options) {
  options_ = std::move(options);
}

void TAgentSession::SetChangeHandler(ChangeHandler handler) {
  changed_ = std::move(handler);
}

int TAgentSession::AddObserver(PacketObserver observer) {
  observers_.emplace(nextObserver_, std::move(observer));
  return nextObserver_++;
}

void TAgentSession::RemoveObserver(int key) {
  observers_.erase(key);
}

void TAgentSession::RequestConnect() {
  env_.Bus->Post(NM_CONNECT, env_.Bus->ComputerName());
}

void TAgentSession::RequestDisconnect() {
  env_.Bus->Post(NM_DISCONNECT, env_.Bus->ComputerName());
}

void TAgentSession::HandleNotify(const TAgentPacket& received) {
  // Anyone on the LAN can send anything: names and texts are made fit to show and log.
  const bool namesCaller = received.MsgId == NM_CONNECTING || received.MsgId == NM_CONNECTED;
  const TAgentPacket packet{received.MsgId,
                            ipc::ShownText(received.Receiver, ipc::kMaxComputerNameBytes),
                            ipc::ShownText(received.Dispatcher, ipc::kMaxComputerNameBytes),
                            ipc::ShownText(received.MSG, namesCaller ? ipc::kMaxComputerNameBytes
                                                                     : ipc::kMaxShownTextBytes)};
  // An observer may remove itself (or others) while it is told.
  const std::map<int, PacketObserver> observers = observers_;
  for (const auto& [key, observer] : observers) {
    if (observers_.count(key))
      observer(packet);
  }
  if (packet.MsgId == NM_QUERYLINE) {
    // Not about the line itself: a copy's error stays on show.
    if (IsServer())
      AnswerQuery(packet);
    return;
  }
  if (IsServer() && ipc::IsLineStateCode(packet.MsgId)) {
    // The server's own announcements were applied as they were sent; anyone else's would
    // make it show, log or hang up a line it does not have.
    if (!platform::SameSlotName(packet.Dispatcher, env_.Bus->ComputerName()))
      WarnOfOtherAnnouncer(packet.Dispatcher);
    return;
  }
  Apply(packet);
}

void TAgentSession::Apply(const TAgentPacket& packet) {
  // A report tells again what the line does: the news it brings is not the error's end.
  if (packet.MsgId != NM_LINEREPORT)
    view_.Error.clear();
  switch (packet.MsgId) {
    case NM_CONNECT:
      if (IsServer() && connection_ == 0)
        DialEntry(packet);
      else if (IsServer())
        ReportTo(packet.Dispatcher);  // up or dialing already: the asker may have missed it
      break;
    case NM_CONNECTING:
      ShowConnecting(packet.MSG);
      break;
    case NM_CONNECTED:
      ShowConnected(packet.MSG, env_.Clock());
      break;
    case NM_DISCONNECT:
      if (IsServer() && connection_ != 0)
        HangUpEntry(packet);
      else if (IsServer())
        ReportTo(packet.Dispatcher);  // down already: the asker may have missed it
      break;
    case NM_DISCONNECTING:
      lineState_ = ipc::LineState::Disconnecting;
      view_.Status = AgentText(kTextDisconnecting);
      view_.Icon = TrayIcon::Cycling;
      break;
    case NM_DISCONNECTED:
      ShowDisconnected();
      break;
    case NM_STATUS:
      view_.Status = packet.MSG;
      break;
    case NM_ERROR:
      view_.Error = packet.MSG;
      if (!view_.SessionUp) {
        lineState_ = ipc::LineState::Down;
        if (IsServer())
          RemoveSessionState(StateFileName());  // the dial failed: no session to keep
      }
      break;
    case NM_LINEREPORT:
      ApplyReport(packet);
      if (packet.Receiver.empty() || packet.Receiver == "*")
        AskToBeTold();
      break;
    default:
      break;
  }
  Publish();
}

void TAgentSession::Announce(int32_t code, const std::string& receiver, const std::string& text) {
  env_.Bus->Send(code, receiver, text);
  if (IsServer() && env_.Bus->Reaches(receiver))
    Apply({code, receiver, env_.Bus->ComputerName(), text});
}

void TAgentSession::WarnOfOtherAnnouncer(const std::string& computer) {
  if (warnedOfOtherAnnouncer_)
    return;
  warnedOfOtherAnnouncer_ = true;
  Warn(base::Format(AgentText(kTextOtherAnnouncer), {computer}));
}

void TAgentSession::Warn(std::string message) {
  if (!env_.Warn)
    return;
  // Not from inside the bus handler or the start-up: a message box runs an event loop of
  // its own.
  std::weak_ptr<TAgentSession*> self = self_;
  base::Queue([self, message = std::move(message)] {
    if (const auto alive = self.lock())
      (*alive)->env_.Warn(message);
  });
}

void TAgentSession::DialEntry(const TAgentPacket& packet) {
  if (options_.Entry.empty()) {
    Announce(NM_ERROR, packet.Dispatcher, AgentText(kTextBadParameters));
    return;
  }
  connection_ = env_.Line.Find(options_.Entry);
  if (connection_ != 0) {
    // The line is up already, perhaps dialed outside the program: announce it as is.
    const std::string caller = CallerText();
    Announce(NM_CONNECTED, "*", caller.empty() ? env_.Bus->ComputerName() : caller);
    return;
  }
  const auto params = BuildDialParams(options_.Entry, options_.UserName, options_.Password);
  SetCaller(packet.Dispatcher);
  TakeDialEvents();
  // Who asked is kept from before the dial starts: a server killed before the line comes
  // up, or just after, still logs the session under its caller.
  WriteSessionState(StateFileName(), {options_.Entry, packet.Dispatcher, env_.Clock(), false});
  const DWORD error = env_.Line.Dial(params, connection_);
  if (error != 0) {
    RemoveSessionState(StateFileName());
    // A dial refused at once holds no line; keeping its handle would make the server
    // ignore every later connect request until someone asked to disconnect.
    if (connection_ != 0)
      env_.Line.HangUp(connection_);
    connection_ = 0;
    Announce(NM_ERROR, packet.Dispatcher, RasErrorText(error));
  } else {
    Announce(NM_CONNECTING, packet.Dispatcher, packet.Dispatcher);
  }
}

void TAgentSession::TakeDialEvents() {
  if (dialEventOwner == this)
    return;
  TAgentBus* bus = env_.Bus;
  std::weak_ptr<TAgentSession*> self = self_;
  SetDialEventSink([this, bus, self](const DialEvent& event) {
    int32_t code = NM_STATUS;
    std::string text = event.text;
    switch (event.kind) {
      case DialEventKind::Error:
        code = NM_ERROR;
        break;
      case DialEventKind::Connected:
        code = NM_CONNECTED;
        text = CallerText();
        break;
      case DialEventKind::Disconnected:
        code = NM_DISCONNECTED;
        text.clear();
        break;
      case DialEventKind::Status:
        break;
    }
    // The line service's thread must not touch the session: it applies its own
    // announcement on the main thread, in the order the events came. It is sent from
    // there too: "connecting" goes out once the dial has started, and a dial's first state
    // may come sooner, which copies would hear before it (and show a status the server
    // has already left).
    base::Queue([self, bus, code, text] {
      const auto alive = self.lock();
      if (!alive)
        return;
      bus->Post(code, text);
      if ((*alive)->IsServer())
        (*alive)->Apply({code, "*", bus->ComputerName(), text});
    });
  });
  dialEventOwner = this;
}

void TAgentSession::HangUpEntry(const TAgentPacket& packet) {
  if (connection_ != 0) {
    Announce(NM_DISCONNECTING, packet.Dispatcher, "");
    if (env_.Line.HangUp(connection_) != 0 && view_.SessionUp) {
      // The line may still be up, and billed: it stays held, shown and unlogged. The
      // asker hears the line as it is first, so its error stays on show after.
      ShowConnected(CallerText(), view_.Start);
      ReportTo(packet.Dispatcher);
      Announce(NM_ERROR, packet.Dispatcher, AgentText(kTextHangUpFailed));
      return;
    }
    connection_ = 0;
  }
  Announce(NM_DISCONNECTED, "*", packet.MSG);
}

void TAgentSession::AnswerQuery(const TAgentPacket& packet) {
  // Only the asker hears the answer; a query without a computer to answer is no query.
  if (packet.Dispatcher.empty() || packet.Dispatcher == "*")
    return;
  ReportTo(packet.Dispatcher);
  const auto known = std::find_if(askers_.begin(), askers_.end(), [&](const std::string& name) {
    return platform::SameSlotName(name, packet.Dispatcher);
  });
  if (known != askers_.end())
    askers_.erase(known);
  else if (askers_.size() == kMaxAskers)
    askers_.pop_front();
  askers_.push_back(packet.Dispatcher);
}

void TAgentSession::ReportTo(const std::string& computer) {
  if (computer.empty() || computer == "*" ||
      platform::SameSlotName(computer, env_.Bus->ComputerName()))
    return;
  env_.Bus->Send(NM_LINEREPORT, computer, ipc::EncodeLineReport(Report()));
}

void TAgentSession::AskToBeTold() {
  // A few questions a period, however many such reports arrive: anyone can send one, and
  // every copy would ask. A few, not one: a server restarted twice in a row must hear
  // from each copy both times.
  const base::TDateTime now = env_.Clock();
  while (!askedAt_.empty() &&
         (now - askedAt_.front()) * base::kSecsPerDay >= kLineCheckPeriod.count())
    askedAt_.pop_front();
  if (askedAt_.size() >= kMaxAsksPerPeriod) {
    owesQuestion_ = true;  // asked at the next check, so the last server started hears it
    return;
  }
  askedAt_.push_back(now);
  env_.Bus->Post(NM_QUERYLINE, env_.Bus->ComputerName());
}

void TAgentSession::CheckLine() {
  if (!hearing_ || !WatchesLine())
    return;
  if (IsServer()) {
    // Only copies that asked understand a report; an older copy would take it for an
    // unknown code and lose its error text.
    for (const std::string& asker : askers_)
      ReportTo(asker);
    return;
  }
  // Even after a report: one that came just before the link went down would put off the
  // question a whole period.
  owesQuestion_ = false;
  env_.Bus->Post(NM_QUERYLINE, env_.Bus->ComputerName());
}

void TAgentSession::ApplyReport(const TAgentPacket& packet) {
  const std::optional<ipc::TLineReport> report = ipc::ParseLineReport(packet.MSG);
  if (!report)
    return;
  switch (report->State) {
    case ipc::LineState::Up: {
      const base::TDateTime start =
          env_.Clock() - static_cast<double>(report->ElapsedSeconds) / base::kSecsPerDay;
      // Told again, the same session keeps the start on show: the report counts whole
      // seconds, so the start it gives wavers by one.
      const bool same = lineState_ == ipc::LineState::Up && view_.Caller == report->Caller &&
                        std::abs(start - view_.Start) * base::kSecsPerDay < 2.5;
      ShowConnected(report->Caller, same ? view_.Start : start);
      break;
    }
    case ipc::LineState::Connecting:
      ShowConnecting(report->Caller);
      break;
    case ipc::LineState::Disconnecting:
      Apply({NM_DISCONNECTING, packet.Receiver, packet.Dispatcher, ""});
      break;
    case ipc::LineState::Down:
      ShowDisconnected();
      break;
  }
}

void TAgentSession::ShowConnecting(const std::string& caller) {
  lineState_ = ipc::LineState::Connecting;
  view_.Status = AgentText(kTextConnecting);
  SetCaller(caller);
  view_.Icon = TrayIcon::Cycling;
}

void TAgentSession::ShowConnected(const std::string& caller, base::TDateTime start) {
  if (IsServer()) {
    // Kept until the session is logged; a failure to keep it costs only what a server
    // killed meanwhile would have known.
    WriteSessionState(StateFileName(), {options_.Entry, caller, start, true});
  }
  lineState_ = ipc::LineState::Up;
  view_.Start = start;
  view_.Status = AgentText(kTextOn);
  SetCaller(caller);
  view_.SessionUp = true;
  view_.Icon = TrayIcon::On;
  view_.Hint = AgentText(kTextConnectedBy) + " " + caller;
}

void TAgentSession::ShowDisconnected() {
  if (IsServer() && view_.SessionUp)
    WriteSessionLog(CallerText(), view_.Start);
  else if (IsServer())
    RemoveSessionState(StateFileName());  // a dial that never came up
  ShowLineDown();
}

void TAgentSession::ShowLineDown() {
  lineState_ = ipc::LineState::Down;
  view_.Status = AgentText(kTextOff);
  view_.SessionUp = false;
  connection_ = 0;
  view_.Icon = TrayIcon::Off;
  view_.Hint = AgentText(kTextNoConnect);
}

ipc::TLineReport TAgentSession::Report() const {
  ipc::TLineReport report;
  report.State = lineState_;
  report.Caller = CallerText();
  if (lineState_ == ipc::LineState::Up)
    report.ElapsedSeconds = ElapsedSeconds(view_.Start, env_.Clock());
  if (IsServer())
    report.MonthTotalSeconds = MonthTotalSeconds();
  return report;
}

std::string TAgentSession::RemainText() const {
  return FormatDuration(ElapsedSeconds(view_.Start, env_.Clock()));
}

std::int64_t TAgentSession::MonthTotalSeconds() const {
  const std::string file = LogFileName(env_.Clock());
  if (file != monthFile_) {
    const std::optional<TLogContents> log = ReadLog(file);
    monthTotal_ = log ? TotalSeconds(log->Rows) : 0;
    monthFile_ = file;
  }
  return monthTotal_;
}

std::string TAgentSession::LogFileName(base::TDateTime date) const {
  return agent::LogFileName(env_.LogDir, date, options_.StartDay);
}

std::string TAgentSession::StateFileName() const {
  return SessionStateFileName(env_.LogDir);
}

void TAgentSession::WriteSessionLog(const std::string& caller, base::TDateTime start) {
  const base::TDateTime now = env_.Clock();
  unwritten_.push_back(
      {LogFileName(now),
       {base::DateTimeToStr(start), caller, FormatDuration(ElapsedSeconds(start, now))}});
  // The line is in hand now: the session file has done its work.
  RemoveSessionState(StateFileName());
  WriteUnwritten();
}

bool TAgentSession::WriteUnwritten() {
  while (!unwritten_.empty()) {
    const TUnwrittenLine& line = unwritten_.front();
    std::error_code why;
    if (!AppendSessionLine(line.Path, line.Row, &why)) {
      Warn(base::Format(AgentText(kTextLogNotWritten),
                        {line.Row.Caller, line.Row.Date, line.Path, why.message()}));
      return false;
    }
    // The month's total is read again when next asked for.
    monthFile_.clear();
    // Shown only once stored.
    std::vector<TSessionRow> rows = *view_.Rows;
    rows.push_back(line.Row);
    SetRows(std::move(rows));
    unwritten_.erase(unwritten_.begin());
  }
  return true;
}

void TAgentSession::LoadMonthLog(base::TDateTime date) {
  LoadLogFile(LogFileName(date));
}

bool TAgentSession::LoadLogFile(const std::string& path) {
  std::error_code why;
  std::optional<TLogContents> log = ReadLog(path, kMaxLogRows, &why);
  if (!log) {
    // A month without sessions has no file yet; any other reason is worth a word.
    if (why != std::errc::no_such_file_or_directory && warnedLogs_.insert(path).second)
      Warn(base::Format(AgentText(kTextLogUnreadable), {path, why.message()}));
    return false;
  }
  SetRows(std::move(log->Rows));
  Publish();
  // A damaged or hand-edited log: its lines that are no sessions are left out of the page
  // and the total; the user hears of it once per file.
  if (log->Refused > 0 && warnedLogs_.insert(path).second) {
    Warn(base::Format(AgentText(kTextLogDamaged), {path, static_cast<int>(log->FirstRefusedLine),
                                                   static_cast<int>(log->Refused)}));
  }
  return true;
}

void TAgentSession::SetRows(std::vector<TSessionRow> rows) {
  view_.TotalSeconds = TotalSeconds(rows);
  view_.Rows = std::make_shared<const std::vector<TSessionRow>>(std::move(rows));
}

void TAgentSession::SetCaller(const std::string& caller) {
  view_.Caller = caller;
  std::lock_guard lock(callerMutex_);
  callerText_ = caller;
}

std::string TAgentSession::CallerText() const {
  std::lock_guard lock(callerMutex_);
  return callerText_;
}

void TAgentSession::Publish() {
  if (changed_)
    changed_(view_);
}

}  // namespace agent
