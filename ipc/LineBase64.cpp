#include "ipc/LineBase64.h"

#include "base/Exceptions.h"
#include "cipher/Base64.h"

namespace ipc {
namespace {

// Three bytes make one group of four characters, so a full line holds 57 bytes.
constexpr std::size_t kGroupsPerLine = kBase64LineLength / 4;
constexpr std::size_t kBytesPerLine = kGroupsPerLine * 3;

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

std::string EncodeBase64Lines(std::string_view bytes) {
  std::string text;
  text.reserve(Base64LinesLength(bytes.size()));
  for (std::size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
    std::string_view line = bytes.substr(at, kBytesPerLine);
    text += cipher::Base64Encode(line);
    // The count is of characters, so a last line of 55 or 56 bytes, whose padded group
    // fills it to 76, is as full as one of 57 and ends the same way.
    if (line.size() > kBytesPerLine - 3) {
      text += "\r\n";
    }
  }
  return text;
}

std::size_t Base64LinesLength(std::size_t byteCount) {
  const std::size_t groups = (byteCount + 2) / 3;
  return groups * 4 + groups / kGroupsPerLine * 2;
}

std::string DecodeBase64Lines(std::string_view text) {
  std::string groups;
  groups.reserve(text.size());
  for (char c : text) {
    if (IsBase64Character(c)) {
      groups += c;
    }
  }
  try {
    return cipher::Base64Decode(groups);
  } catch (const base::ECipherError&) {
    // The cipher's text for the same faults; here they mean a damaged packet body.
    throw base::EReadError("Invalid Base64 text: incomplete group or misplaced \"=\"");
  }
}

}  // namespace ipc
