// The error codes the line service returns, and the texts behind them. Codes below 600
// are system codes; 600 and up belong to the line service.
#pragma once

#include <string>

#include "platform/ras/Ras.h"

namespace platform::ras {

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_TIMEOUT = 1460;

inline constexpr DWORD ERROR_PENDING = 600;
inline constexpr DWORD ERROR_PORT_ALREADY_OPEN = 602;
inline constexpr DWORD ERROR_BUFFER_TOO_SMALL = 603;
inline constexpr DWORD ERROR_DEVICETYPE_DOES_NOT_EXIST = 609;
inline constexpr DWORD ERROR_PORT_DISCONNECTED = 619;
// A dial that failed for a reason no other code names (the program's own fault).
inline constexpr DWORD ERROR_UNKNOWN = 635;
inline constexpr DWORD ERROR_CANNOT_OPEN_PHONEBOOK = 621;
inline constexpr DWORD ERROR_CANNOT_LOAD_PHONEBOOK = 622;
inline constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
inline constexpr DWORD ERROR_CORRUPT_PHONEBOOK = 625;
inline constexpr DWORD ERROR_INVALID_SIZE = 632;
inline constexpr DWORD ERROR_LINE_BUSY = 676;
inline constexpr DWORD ERROR_NO_ANSWER = 678;
inline constexpr DWORD ERROR_AUTHENTICATION_FAILURE = 691;

// The line service's text for code, or null when it has none.
const char* RasErrorMessage(DWORD code);

// The system's message text for a system error code (the message table FormatMessage
// reads on Windows), empty when the system has none.
std::string SystemMessageText(DWORD code);

}  // namespace platform::ras
