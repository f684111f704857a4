// The agent's calls into the line service: finding an entry's connection, listing the
// phone book, dialing with the agent's notifier, and hanging up until the line is gone.
// Shared by the agent window and nimbrelctl.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/ras/Ras.h"

namespace agent {

using platform::ras::DWORD;
using platform::ras::HRASCONN;
using platform::ras::RASCONNSTATE;
using platform::ras::RASDIALPARAMSA;
using platform::ras::UINT;

// The handle of the first active connection of entryName (ASCII case ignored), 0 when
// there is none or the enumeration fails (also with more than 10 connections).
HRASCONN FindConnection(const std::string& entryName);

// Replaces list with the entries of the default phone book, in order. On failure (more
// than 10 entries among them) list is left as it was.
void GetEntryNames(std::vector<std::string>& list);

// The dial parameters of an entry: the entry's own phone number, "*" for callback number
// and domain. Each text is cut to the 256 bytes its field holds.
RASDIALPARAMSA BuildDialParams(const std::string& entryName, const std::string& userName,
                               const std::string& password);

// Starts dialing with RasDialCallback as the notifier; connection receives the handle.
// ERROR_SUCCESS once started, else the error (the entry's line already open:
// ERROR_PORT_ALREADY_OPEN).
DWORD StartDial(const RASDIALPARAMSA& params, HRASCONN& connection);

// What one call of the dial notifier means for the agent.
enum class DialEventKind { Status, Connected, Disconnected, Error };

struct DialEvent {
  DialEventKind kind;
  RASCONNSTATE state;
  DWORD error;
  // The error text for an error, else the state's text.
  std::string text;
};

DialEvent DescribeDialEvent(RASCONNSTATE state, DWORD error);

// Where RasDialCallback delivers its events: the agent posts notifications, nimbrelctl
// prints. Called on the line service's thread, never the main thread: a sink must not
// touch windows. An empty sink drops events. Once SetDialEventSink returns, the sink it
// replaced is no longer running, so its owner may go.
using DialEventSink = std::function<void(const DialEvent&)>;
void SetDialEventSink(DialEventSink sink);

// The notifier StartDial dials with (the type-0 notifier form; message is ignored).
// An exception from the sink passes on to the line service, which ends the dial in
// platform::ras::kDialFaultError and tells the sink once more; the sink stays
// replaceable either way.
void RasDialCallback(UINT message, RASCONNSTATE state, DWORD error);

// How long the hang-up loop keeps at it. A line normally goes at the first round; the
// pause keeps a slow driver from being hammered, the limit keeps a stuck one from
// freezing the caller.
struct HangUpPolicy {
  std::chrono::milliseconds pause{50};
  std::chrono::milliseconds limit{5000};
};

// Hangs connection up and waits until the service reports the handle invalid:
// ERROR_SUCCESS then, or ERROR_TIMEOUT when it is still there after the limit.
DWORD HangUpConnection(HRASCONN connection, const HangUpPolicy& policy = {});

}  // namespace agent
