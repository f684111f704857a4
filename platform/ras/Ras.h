// The dial-up line service: the Remote Access Service functions the agent calls, with
// their Windows shape (ANSI entry points, caller-sized record buffers, error codes as
// return values, a dial notifier called on a thread of this layer's own).
//
// Lines are described by a phone book (PhoneBook.h) and brought up by line drivers
// (LineDriver.h). Connections belong to the user, not to the process that dialed them:
// their state is kept in a per-user runtime directory (LineStore.h), so a later process
// enumerates them, queries them and hangs them up.
//
// Record layouts and sizes are those of the Windows 95/NT 4 structure versions the
// callers select through dwSize; a handle is 32 bits wide, as it was there.
#pragma once

#include <cstdint>

namespace platform::ras {

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
// 0 is never a valid connection.
using HRASCONN = std::uint32_t;

inline constexpr DWORD RAS_MaxEntryName = 256;
inline constexpr DWORD RAS_MaxDeviceType = 16;
inline constexpr DWORD RAS_MaxDeviceName = 128;
inline constexpr DWORD RAS_MaxPhoneNumber = 128;
inline constexpr DWORD RAS_MaxCallbackNumber = 128;
inline constexpr DWORD UNLEN = 256;
inline constexpr DWORD PWLEN = 256;
inline constexpr DWORD DNLEN = 15;

enum RASCONNSTATE : std::uint32_t {
  RASCS_OpenPort = 0,
  RASCS_PortOpened = 1,
  RASCS_ConnectDevice = 2,
  RASCS_DeviceConnected = 3,
  RASCS_AllDevicesConnected = 4,
  RASCS_Authenticate = 5,
  RASCS_AuthNotify = 6,
  RASCS_AuthRetry = 7,
  RASCS_AuthCallback = 8,
  RASCS_AuthChangePassword = 9,
  RASCS_AuthProject = 10,
  RASCS_AuthLinkSpeed = 11,
  RASCS_AuthAck = 12,
  RASCS_ReAuthenticate = 13,
  RASCS_Authenticated = 14,
  RASCS_PrepareForCallback = 15,
  RASCS_WaitForModemReset = 16,
  RASCS_WaitForCallback = 17,
  RASCS_Projected = 18,
  RASCS_StartAuthentication = 19,
  RASCS_CallbackComplete = 20,
  RASCS_LogonNetwork = 21,
  RASCS_SubEntryConnected = 22,
  RASCS_SubEntryDisconnected = 23,
  RASCS_Interactive = 4096,
  RASCS_RetryAuthentication = 4097,
  RASCS_CallbackSetByCaller = 4098,
  RASCS_PasswordExpired = 4099,
  RASCS_Connected = 8192,
  RASCS_Disconnected = 8193,
};

struct RASCONNA {
  DWORD dwSize;
  HRASCONN hrasconn;
  char szEntryName[RAS_MaxEntryName + 1];
  char szDeviceType[RAS_MaxDeviceType + 1];
  char szDeviceName[RAS_MaxDeviceName + 1];
};

struct RASENTRYNAMEA {
  DWORD dwSize;
  char szEntryName[RAS_MaxEntryName + 1];
};

struct RASDIALPARAMSA {
  DWORD dwSize;
  char szEntryName[RAS_MaxEntryName + 1];
  char szPhoneNumber[RAS_MaxPhoneNumber + 1];
  char szCallbackNumber[RAS_MaxCallbackNumber + 1];
  char szUserName[UNLEN + 1];
  char szPassword[PWLEN + 1];
  char szDomain[DNLEN + 1];
};

struct RASCONNSTATUSA {
  DWORD dwSize;
  RASCONNSTATE rasconnstate;
  DWORD dwError;
  char szDeviceType[RAS_MaxDeviceType + 1];
  char szDeviceName[RAS_MaxDeviceName + 1];
};

static_assert(sizeof(RASCONNA) == 412);
static_assert(sizeof(RASENTRYNAMEA) == 264);
static_assert(sizeof(RASDIALPARAMSA) == 1052);
static_assert(sizeof(RASCONNSTATUSA) == 160);

// Dial extensions are not supported; RasDialA takes only a null pointer.
struct RASDIALEXTENSIONS;

// The message value a type-0 notifier receives.
inline constexpr UINT WM_RASDIALEVENT = 0xCCCD;

// Notifier type 0: called once for every state the dial enters (error 0), then once
// with the failing state and the error code if the dial fails. After RASCS_Connected it
// is called once more, with RASCS_Disconnected, if the line drops by itself while this
// process lives. Never called after the connection has been hung up.
using RasDialFunc = void (*)(UINT unMsg, RASCONNSTATE rasconnstate, DWORD dwError);

// Phone-book entries, in file order. reserved must be null; phonebook null selects the
// default phone book (created on first use). Fails with ERROR_BUFFER_TOO_SMALL, setting
// *cb to the bytes needed and *count to the number of entries, when they do not fit.
DWORD RasEnumEntriesA(const char* reserved, const char* phonebook, RASENTRYNAMEA* entries,
                      DWORD* cb, DWORD* count);

// Connections being dialed or up, of every process of this user, with the same buffer
// rules as RasEnumEntriesA.
DWORD RasEnumConnectionsA(RASCONNA* connections, DWORD* cb, DWORD* count);

// Starts dialing params->szEntryName of the phone book (null: the default one) and
// stores the new handle in *connection. With a notifier the dial runs on a thread of
// this layer and 0 means "started"; without one it runs to its end before returning
// and the result is the dial's error. A handle is stored even when the dial fails; hang
// it up to free the line. A second dial of an entry whose line is open fails with
// ERROR_PORT_ALREADY_OPEN.
DWORD RasDialA(const RASDIALEXTENSIONS* extensions, const char* phonebook,
               const RASDIALPARAMSA* params, DWORD notifierType, RasDialFunc notifier,
               HRASCONN* connection);

// Ends a connection of any process. The connection may take a moment to go away;
// RasGetConnectStatusA answers ERROR_INVALID_HANDLE once it has.
DWORD RasHangUpA(HRASCONN connection);

DWORD RasGetConnectStatusA(HRASCONN connection, RASCONNSTATUSA* status);

// The text of a code this layer returns (600 and up). Fails with
// ERROR_INVALID_PARAMETER for other codes and ERROR_INSUFFICIENT_BUFFER when the text
// and its NUL do not fit.
DWORD RasGetErrorStringA(UINT code, char* buffer, DWORD size);

}  // namespace platform::ras
