// The connections of this user, shared by all of the user's processes: one small table
// in a per-user runtime directory ($XDG_RUNTIME_DIR/nimbrel/, else a private folder in
// the temporary directory), read and rewritten under an exclusive file lock.
//
// The table survives the processes that write it, and so may outlive the facts it
// records. Records carry what it takes to tell stale ones: the table carries the boot it
// belongs to, and a record of a dial in progress carries its dialing process's identity,
// so a crash mid-dial never leaves an entry that looks busy for ever.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ras/Ras.h"

namespace platform::ras {

// One process, told apart from a later one that reuses its id by its start time.
struct ProcessIdentity {
  pid_t pid = 0;
  unsigned long long started = 0;

  static ProcessIdentity Current();
  bool Alive() const;
};

enum class LinePhase {
  Dialing,    // the dialing process walks the states; it holds the line
  Connected,  // up; belongs to nobody in particular
  Failed,     // the dial failed; the line stays held until hung up, as on Windows
  Dropped,    // went down by itself; gone from the enumeration, status tells why
  HangingUp,  // the driver is taking the link down
};

struct LineRecord {
  HRASCONN handle = 0;
  std::string entry;
  std::string driver;
  std::string deviceType;
  LinePhase phase = LinePhase::Dialing;
  RASCONNSTATE state = RASCS_OpenPort;
  DWORD error = 0;
  ProcessIdentity owner;
  std::string link;

  // Whether the record keeps its entry from being dialed again.
  bool HoldsLine() const {
    return phase == LinePhase::Dialing || phase == LinePhase::Connected ||
           phase == LinePhase::Failed || phase == LinePhase::HangingUp;
  }
};

struct LineTable {
  HRASCONN nextHandle = 0;
  std::vector<LineRecord> lines;

  LineRecord* Find(HRASCONN handle);
  void Remove(HRASCONN handle);
  HRASCONN AllocateHandle();
};

// The runtime directory, created private to the user on first use:
// $XDG_RUNTIME_DIR/nimbrel, else the first of ${TMPDIR:-/tmp}/nimbrel-<uid>,
// nimbrel-<uid>-1 ... -9 that is a folder of ours only we can enter (one that exists wins
// over making one, so all of the user's processes agree). A folder refused on the way
// (another user's, open to others, a link or a file) is named with the reason on standard
// error, once. Empty when none can be used.
std::string LineStoreDirectory();

// Runs change on the table with every other thread and process of the user shut out,
// then writes the table back if change altered it. A table of another boot is dropped
// before change sees it. ERROR_SUCCESS, or ERROR_ACCESS_DENIED when the table cannot be
// reached.
DWORD UpdateLineTable(const std::function<void(LineTable&)>& change);

// The text form of a table, as stored; exposed for tests of damaged files.
std::string FormatLineTable(const LineTable& table, const std::string& bootId);
LineTable ParseLineTable(const std::string& text, const std::string& bootId);

}  // namespace platform::ras
