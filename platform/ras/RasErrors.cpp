/*
 * Maps error codes to fixed English texts through two tables sorted by code, each searched by
 * Lookup with a binary search. RasErrorMessage and RasGetErrorStringA read only the line-service
 * table, so a system code such as 6 gets no text from RasGetErrorStringA. SystemMessageText reads
 * only the system table and turns a miss into an empty string. RasGetErrorStringA copies the text
 * and its NUL into the caller's buffer when they fit.
 */
#include "platform/ras/RasErrors.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace platform::ras {

namespace {

// One table row; text points at a string literal, so the pointers handed out stay valid for the
// whole run.
struct CodeText {
  DWORD code;
  const char* text;
};

// Sorted by code.
constexpr CodeText kRasTexts[] = {
    {600, "An operation is pending."},
    {601, "The port handle is invalid."},
    {602, "The port is already open."},
    {603, "Caller's buffer is too small."},
    {604, "Wrong information specified."},
    {606, "The port is not connected."},
    {608, "The device does not exist."},
    {609, "The device type does not exist."},
    {610, "The buffer is invalid."},
    {615, "The port was not found."},
    {617, "The port or device is already disconnecting."},
    {618, "The port is not open."},
    {619, "The port is disconnected."},
    {621, "Cannot open the phone book file."},
    {622, "Cannot load the phone book file."},
    {623, "Cannot find the phone book entry."},
    {624, "Cannot write the phone book file."},
    {625, "Invalid information found in the phone book."},
    {628, "The port was disconnected."},
    {629, "The port was disconnected by the remote machine."},
    {630, "The port was disconnected due to hardware failure."},
    {631, "The port was disconnected by the user."},
    {632, "The structure size is incorrect."},
    {633, "The port is already in use or is not configured for Remote Access dialout."},
    {635, "Unknown error."},
    {638, "The request has timed out."},
    {646, "The account is not permitted to log on at this time of day."},
    {647, "The account is disabled."},
    {648, "The password for this account has expired."},
    {649, "The account does not have permission to dial in."},
    {651, "Your modem (or other connecting device) has reported an error."},
    {668, "The connection dropped."},
    {676, "The line is busy."},
    {677, "A person answered instead of a modem."},
    {678, "There is no answer."},
    {679, "Cannot detect carrier."},
    {680, "There is no dial tone."},
    {691, "Access denied because username and/or password is invalid on the domain."},
    {709,
     "An error occurred while changing the password on the domain. The password might have been "
     "too short or might have matched a previously used password."},
    {718, "PPP timeout."},
    {719, "PPP terminated by remote machine."},
    {720, "No PPP control protocols configured."},
    {734, "The PPP link control protocol was terminated."},
    {737, "Loopback detected."},
    {798,
     "A certificate could not be found that can be used with this Extensible "
     "Authentication Protocol."},
};

// Also sorted by code, which Lookup's binary search depends on; a row put out of order can make
// codes unfindable.
constexpr CodeText kSystemTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {87, "The parameter is incorrect."},
    {122, "The data area passed to a system call is too small."},
    {1460, "This operation returned because the timeout period expired."},
};

// lower_bound finds the first row whose code is not below the one asked for, and that row counts
// only if its code matches exactly. For 605 in the line-service table it stops on 606 and returns
// null.
template <std::size_t N>
const char* Lookup(const CodeText (&table)[N], DWORD code) {
  auto it = std::lower_bound(std::begin(table), std::end(table), code,
                             [](const CodeText& entry, DWORD c) { return entry.code < c; });
  return it != std::end(table) && it->code == code ? it->text : nullptr;
}

}  // namespace

const char* RasErrorMessage(DWORD code) {
  return Lookup(kRasTexts, code);
}

std::string SystemMessageText(DWORD code) {
  const char* text = Lookup(kSystemTexts, code);
  return text ? text : "";
}

DWORD RasGetErrorStringA(UINT code, char* buffer, DWORD size) {
  const char* text = RasErrorMessage(code);
  // A null buffer fails even when size is 0, so the needed size cannot be asked for this way.
  if (!text || !buffer)
    return ERROR_INVALID_PARAMETER;
  const std::size_t length = std::strlen(text);
  // The size must include the NUL: 676 gives "The line is busy.", 17 characters, so size 18
  // succeeds and size 17 fails.
  if (length + 1 > size)
    return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, text, length + 1);
  return ERROR_SUCCESS;
}

}  // namespace platform::ras
