/*
 * Implements the RAS calls over a line table shared between processes, each update running inside
 * UpdateLineTable. Every call that reads the table first settles it, so records of dead dialers
 * and downed links never reach a caller. Listing connections also adopts lines that drivers report
 * for phone-book entries. Dialing reserves an owned record before handing the work to the Dialer.
 * Hanging up tells the Dialer, asks the driver and only then cancels.
 */
#include "platform/ras/Ras.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ras/Dialer.h"
#include "platform/ras/LineDriver.h"
#include "platform/ras/LineStore.h"
#include "platform/ras/PhoneBook.h"
#include "platform/ras/RasErrors.h"
#include "platform/ras/RasText.h"

namespace platform::ras {

namespace {

// Brings the table in line with the facts before anyone reads it: forgets dials whose
// process is gone and lines whose link went down.
void Settle(LineTable& table) {
  // Handles are gathered and removed after the loop, because erasing from table.lines inside the
  // range-for would invalidate it.
  std::vector<HRASCONN> gone;
  for (LineRecord& r : table.lines) {
    const auto driver = FindLineDriver(r.driver);
    switch (r.phase) {
      case LinePhase::Dialing:
      case LinePhase::Failed:
      // A record that holds no link lives only as long as the process that dialed it.
      case LinePhase::Dropped:
        if (!r.owner.Alive())
          gone.push_back(r.handle);
        break;
      case LinePhase::Connected:
        // A connected record with an unknown driver counts as down.
        if (driver && driver->IsUp(r.link))
          break;
        if (r.owner.Alive()) {
          // Its dialing process is watching it and will say so through its notifier.
          r.phase = LinePhase::Dropped;
          r.state = RASCS_Disconnected;
          r.error = ERROR_PORT_DISCONNECTED;
        } else {
          gone.push_back(r.handle);
        }
        break;
      case LinePhase::HangingUp:
        // A record left HangingUp by a failed HangUp stays until its link is really down.
        if (!driver || !driver->IsUp(r.link))
          gone.push_back(r.handle);
        break;
    }
  }
  for (HRASCONN handle : gone)
    table.Remove(handle);
}

// A line of a phone-book entry that something outside the line service brought up.
struct LineMadeElsewhere {
  std::string entry;
  std::string driver;
  std::string deviceType;
  std::string link;
};

// Asks each entry's driver for such a line, outside the table's lock: a driver may need
// a moment to answer. A phone book that cannot be read has none, and listing the
// connections never creates the default one.
std::vector<LineMadeElsewhere> FindLinesMadeElsewhere() {
  std::vector<LineMadeElsewhere> found;
  PhoneBook book;
  std::error_code error;
  if (!std::filesystem::exists(PhoneBookPath(), error) ||
      LoadPhoneBook(nullptr, book) != ERROR_SUCCESS) {
    return found;
  }
  for (const PhoneBookEntry& entry : book.entries) {
    const auto driver = DriverForEntry(entry);
    if (!driver)
      continue;
    if (std::string link = driver->FindLinkMadeElsewhere(entry); !link.empty()) {
      // The driver name defaults the same way as in RasDialA, so adopted and dialed records of an
      // entry agree.
      found.push_back({entry.name, entry.Value("Driver", kSimulatedModemDriver),
                       driver->DeviceType(), std::move(link)});
    }
  }
  return found;
}

// Records the lines made elsewhere whose entry holds no line in the table, as connected
// lines that belong to nobody, so that they are listed and can be hung up like any other.
void TakeUpLinesMadeElsewhere(LineTable& table, const std::vector<LineMadeElsewhere>& lines) {
  for (const LineMadeElsewhere& line : lines) {
    if (std::any_of(table.lines.begin(), table.lines.end(), [&](const LineRecord& r) {
          return SameName(r.entry, line.entry) && r.HoldsLine();
        })) {
      continue;
    }
    // Older records of the entry, such as a failed dial, are dropped, leaving the adopted record
    // as the entry's only one.
    std::erase_if(table.lines, [&](const LineRecord& r) { return SameName(r.entry, line.entry); });
    LineRecord record;
    record.handle = table.AllocateHandle();
    record.entry = line.entry;
    record.driver = line.driver;
    record.deviceType = line.deviceType;
    record.phase = LinePhase::Connected;
    record.state = RASCS_Connected;
    record.link = line.link;
    table.lines.push_back(record);
  }
}

// Copies the records into a caller's buffer of fixed-size elements, the way every RAS
// enumeration does.
template <typename Element, typename Fill>
DWORD Enumerate(Element* buffer, DWORD* cb, DWORD* count, std::size_t n, Fill fill) {
  // For example, 3 elements of 100 bytes need 300; with *cb at 200, *cb becomes 300, *count
  // becomes 3, and ERROR_BUFFER_TOO_SMALL returns with nothing written.
  const DWORD needed = static_cast<DWORD>(n * sizeof(Element));
  if (*cb < needed) {
    *cb = needed;
    *count = static_cast<DWORD>(n);
    return ERROR_BUFFER_TOO_SMALL;
  }
  // A null buffer is allowed when there is nothing to copy, giving success with *cb and *count at
  // 0.
  if (n > 0 && !buffer)
    return ERROR_INVALID_PARAMETER;
  for (std::size_t i = 0; i < n; ++i) {
    // Zeroing first leaves unfilled fields and string tails at zero before dwSize and fill write
    // theirs.
    std::memset(&buffer[i], 0, sizeof(Element));
    buffer[i].dwSize = sizeof(Element);
    fill(buffer[i], i);
  }
  *cb = needed;
  *count = static_cast<DWORD>(n);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD RasEnumEntriesA(const char* reserved, const char* phonebook, RASENTRYNAMEA* entries,
                      DWORD* cb, DWORD* count) {
  if (reserved || !cb || !count)
    return ERROR_INVALID_PARAMETER;
  // Only the first element's dwSize is checked, and only when a buffer is given, so a sizing call
  // with null works.
  if (entries && entries->dwSize != sizeof(RASENTRYNAMEA))
    return ERROR_INVALID_SIZE;
  PhoneBook book;
  if (const DWORD error = LoadPhoneBook(phonebook, book); error != ERROR_SUCCESS)
    return error;
  return Enumerate(entries, cb, count, book.entries.size(), [&](RASENTRYNAMEA& e, std::size_t i) {
    CopyField(e.szEntryName, book.entries[i].name);
  });
}

DWORD RasEnumConnectionsA(RASCONNA* connections, DWORD* cb, DWORD* count) {
  if (!cb || !count)
    return ERROR_INVALID_PARAMETER;
  if (connections && connections->dwSize != sizeof(RASCONNA))
    return ERROR_INVALID_SIZE;
  const std::vector<LineMadeElsewhere> madeElsewhere = FindLinesMadeElsewhere();
  std::vector<LineRecord> active;
  // Settling, adopting and taking the snapshot happen in one update, so the list comes from a
  // single consistent table.
  const DWORD error = UpdateLineTable([&](LineTable& table) {
    Settle(table);
    TakeUpLinesMadeElsewhere(table, madeElsewhere);
    for (const LineRecord& r : table.lines) {
      // Failed, Dropped and HangingUp records are not listed, but RasGetConnectStatusA still
      // answers for them.
      if (r.phase == LinePhase::Dialing || r.phase == LinePhase::Connected)
        active.push_back(r);
    }
  });
  if (error != ERROR_SUCCESS)
    return error;
  return Enumerate(connections, cb, count, active.size(), [&](RASCONNA& c, std::size_t i) {
    c.hrasconn = active[i].handle;
    CopyField(c.szEntryName, active[i].entry);
    CopyField(c.szDeviceType, active[i].deviceType);
    CopyField(c.szDeviceName, active[i].driver);
  });
}

DWORD RasDialA(const RASDIALEXTENSIONS* extensions, const char* phonebook,
               const RASDIALPARAMSA* params, DWORD notifierType, RasDialFunc notifier,
               HRASCONN* connection) {
  // Only notifier type 0 without extensions is accepted.
  if (extensions || !params || !connection || notifierType != 0)
    return ERROR_INVALID_PARAMETER;
  if (params->dwSize != sizeof(RASDIALPARAMSA))
    return ERROR_INVALID_SIZE;
  *connection = 0;
  PhoneBook book;
  if (const DWORD error = LoadPhoneBook(phonebook, book); error != ERROR_SUCCESS)
    return error;
  const PhoneBookEntry* entry = book.Find(FieldText(params->szEntryName));
  if (!entry)
    return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  const auto driver = DriverForEntry(*entry);
  if (!driver)
    return ERROR_DEVICETYPE_DOES_NOT_EXIST;
  // Validation comes before the table is touched, so an invalid entry never takes a handle.
  if (const DWORD error = driver->Validate(*entry); error != ERROR_SUCCESS)
    return error;

  HRASCONN handle = 0;
  const DWORD error = UpdateLineTable([&](LineTable& table) {
    Settle(table);
    for (const LineRecord& r : table.lines) {
      // Returning here leaves handle at 0, which becomes ERROR_PORT_ALREADY_OPEN below.
      if (SameName(r.entry, entry->name) && r.HoldsLine())
        return;
    }
    std::erase_if(table.lines, [&](const LineRecord& r) { return SameName(r.entry, entry->name); });
    LineRecord record;
    record.handle = table.AllocateHandle();
    record.entry = entry->name;
    record.driver = entry->Value("Driver", kSimulatedModemDriver);
    record.deviceType = driver->DeviceType();
    // Owned by this process, so Settle drops the record if this process dies while Dialing, Failed
    // or Dropped.
    record.owner = ProcessIdentity::Current();
    table.lines.push_back(record);
    handle = record.handle;
  });
  if (error != ERROR_SUCCESS)
    return error;
  if (handle == 0)
    return ERROR_PORT_ALREADY_OPEN;
  *connection = handle;
  // The Dialer starts outside the table update, and its result is RasDialA's result.
  return Dialer::Instance().Start({handle, driver, *entry, FieldText(params->szPhoneNumber),
                                   FieldText(params->szUserName), FieldText(params->szPassword),
                                   notifier});
}

DWORD RasHangUpA(HRASCONN connection) {
  if (connection == 0)
    return ERROR_INVALID_HANDLE;
  // Before the line goes, so this process's own watch does not report it as a drop.
  Dialer::Instance().HangingUpHere(connection);
  bool found = false;
  const DWORD error = UpdateLineTable([&](LineTable& table) {
    Settle(table);
    LineRecord* r = table.Find(connection);
    if (!r)
      return;
    found = true;
    // Dialing, Failed and Dropped records have no link to end and are simply removed.
    if (r->phase == LinePhase::Connected || r->phase == LinePhase::HangingUp) {
      const auto driver = FindLineDriver(r->driver);
      // If the driver cannot end the link, the record is kept as HangingUp with no error, and
      // Settle removes it once the link is down; an unknown driver falls through to removal.
      if (driver && !driver->HangUp(r->link)) {
        r->phase = LinePhase::HangingUp;
        r->state = RASCS_Disconnected;
        r->error = ERROR_SUCCESS;
        return;
      }
    }
    table.Remove(connection);
  });
  if (error != ERROR_SUCCESS)
    return error;
  // A record kept as HangingUp still counts as found, so the call reports success.
  if (!found)
    return ERROR_INVALID_HANDLE;
  // Cancel runs after the table is released, including for a record kept as HangingUp.
  Dialer::Instance().Cancel(connection);
  return ERROR_SUCCESS;
}

DWORD RasGetConnectStatusA(HRASCONN connection, RASCONNSTATUSA* status) {
  if (!status)
    return ERROR_INVALID_PARAMETER;
  if (status->dwSize != sizeof(RASCONNSTATUSA))
    return ERROR_INVALID_SIZE;
  bool found = false;
  const DWORD error = UpdateLineTable([&](LineTable& table) {
    Settle(table);
    const LineRecord* r = table.Find(connection);
    if (!r)
      return;
    found = true;
    // A record Settle marked Dropped reads here as RASCS_Disconnected with
    // ERROR_PORT_DISCONNECTED.
    status->rasconnstate = r->state;
    status->dwError = r->error;
    CopyField(status->szDeviceType, r->deviceType);
    CopyField(status->szDeviceName, r->driver);
  });
  if (error != ERROR_SUCCESS)
    return error;
  // A handle Settle has just removed is reported the same as one that never existed.
  return found ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace platform::ras
