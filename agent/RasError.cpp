/*
 * Turns line-service error codes and connection states into user texts, taking the line service's
 * table or the system's messages by code range.
 */
#include "agent/RasError.h"

#include "agent/RasStateTexts.h"
#include "platform/ras/RasErrors.h"
#include "platform/ras/RasText.h"

namespace agent {

std::string RasErrorString(DWORD code) {
  char buffer[256];
  // A failed lookup gives an empty string instead of the buffer's contents.
  if (platform::ras::RasGetErrorStringA(code, buffer, sizeof(buffer)) != 0)
    return "";
  return platform::ras::FieldText(buffer);
}

bool IsRasErrorCode(DWORD code) {
  return code >= 600 && code <= 798;
}

std::string RasErrorText(DWORD code) {
  return IsRasErrorCode(code) ? RasErrorString(code) : platform::ras::SystemMessageText(code);
}

std::string RasStateText(RASCONNSTATE state, DWORD error) {
  if (error != 0)
    return RasErrorText(error);
  // The first table entry with this state gives the text.
  for (const auto& s : RasStateStrings()) {
    if (s.state == state)
      return RasResourceText(s.id);
  }
  return "";
}

}  // namespace agent
