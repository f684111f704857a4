#include "agent/RasHelpers.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "agent/RasError.h"
#include "platform/AtScopeEnd.h"
#include "platform/ras/PhoneBook.h"
#include "platform/ras/RasErrors.h"
#include "platform/ras/RasText.h"

namespace agent {

namespace ras = platform::ras;

namespace {

using ras::CopyField;
using ras::FieldText;

constexpr std::size_t kRecords = 10;

// The sink and the calls of it in progress, so that replacing it can wait until the old
// one is no longer running: its owner may be about to be destroyed.
struct SinkSlot {
  std::mutex mutex;
  std::condition_variable idle;
  DialEventSink sink;
  int running = 0;
};

thread_local int sinkCallsOnThisThread = 0;

SinkSlot& Sink() {
  static SinkSlot slot;
  return slot;
}

}  // namespace

HRASCONN FindConnection(const std::string& entryName) {
  ras::RASCONNA connections[kRecords]{};
  connections[0].dwSize = sizeof(ras::RASCONNA);
  DWORD cb = sizeof(connections);
  DWORD count = 0;
  if (ras::RasEnumConnectionsA(connections, &cb, &count) != 0 || count == 0)
    return 0;
  for (DWORD i = 0; i < count && i < kRecords; ++i) {
    if (ras::SameName(FieldText(connections[i].szEntryName), entryName)) {
      return connections[i].hrasconn;
    }
  }
  return 0;
}

void GetEntryNames(std::vector<std::string>& list) {
  ras::RASENTRYNAMEA entries[kRecords]{};
  entries[0].dwSize = sizeof(ras::RASENTRYNAMEA);
  DWORD cb = sizeof(entries);
  DWORD count = 0;
  if (ras::RasEnumEntriesA(nullptr, nullptr, entries, &cb, &count) != 0)
    return;
  list.clear();
  for (DWORD i = 0; i < count && i < kRecords; ++i)
    list.push_back(FieldText(entries[i].szEntryName));
}

RASDIALPARAMSA BuildDialParams(const std::string& entryName, const std::string& userName,
                               const std::string& password) {
  RASDIALPARAMSA params{};
  params.dwSize = sizeof(RASDIALPARAMSA);
  CopyField(params.szEntryName, entryName);
  CopyField(params.szCallbackNumber, "*");
  CopyField(params.szUserName, userName);
  CopyField(params.szPassword, password);
  CopyField(params.szDomain, "*");
  return params;
}

DWORD StartDial(const RASDIALPARAMSA& params, HRASCONN& connection) {
  return ras::RasDialA(nullptr, nullptr, &params, 0, &RasDialCallback, &connection);
}

DialEvent DescribeDialEvent(RASCONNSTATE state, DWORD error) {
  if (error != 0)
    return {DialEventKind::Error, state, error, RasErrorText(error)};
  const DialEventKind kind = state == ras::RASCS_Connected      ? DialEventKind::Connected
                             : state == ras::RASCS_Disconnected ? DialEventKind::Disconnected
                                                                : DialEventKind::Status;
  return {kind, state, error, RasStateText(state, 0)};
}

void SetDialEventSink(DialEventSink sink) {
  auto& slot = Sink();
  std::unique_lock lock(slot.mutex);
  slot.sink = std::move(sink);
  // A sink replacing itself cannot wait for its own call to end.
  slot.idle.wait(lock, [&] { return slot.running == sinkCallsOnThisThread; });
}

void RasDialCallback(UINT, RASCONNSTATE state, DWORD error) {
  auto& slot = Sink();
  DialEventSink sink;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.sink)
      return;
    sink = slot.sink;
    ++slot.running;
  }
  // A sink that raises (a send that failed) must not stay counted as running, or
  // replacing it would wait for ever; its error goes on to the line service.
  platform::AtScopeEnd uncount([&slot] {
    --sinkCallsOnThisThread;
    {
      std::lock_guard lock(slot.mutex);
      --slot.running;
    }
    slot.idle.notify_all();
  });
  ++sinkCallsOnThisThread;
  sink(DescribeDialEvent(state, error));
}

DWORD HangUpConnection(HRASCONN connection, const HangUpPolicy& policy) {
  const auto deadline = std::chrono::steady_clock::now() + policy.limit;
  ras::RASCONNSTATUSA status{};
  for (;;) {
    ras::RasHangUpA(connection);
    status.dwSize = sizeof(status);
    if (ras::RasGetConnectStatusA(connection, &status) == ras::ERROR_INVALID_HANDLE) {
      return ras::ERROR_SUCCESS;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return ras::ERROR_TIMEOUT;
    std::this_thread::sleep_for(policy.pause);
  }
}

}  // namespace agent
