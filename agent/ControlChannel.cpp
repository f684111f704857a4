// The control channel's path, its line format and the asking side. The serving side is
// in ControlServer.cpp.
#include "agent/ControlChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ipc/NotifyCodes.h"
#include "platform/ras/LineStore.h"

namespace agent {

// A non-empty NIMBREL_CONTROL_SOCKET overrides the runtime folder. Without a folder the result is
// empty, and Connect refuses an empty path.
std::string ControlSocketPath() {
  if (const char* chosen = std::getenv("NIMBREL_CONTROL_SOCKET"); chosen && *chosen)
    return chosen;
  const std::string folder = platform::ras::LineStoreDirectory();
  return folder.empty() ? std::string() : folder + "/control";
}

namespace control {

// The words are string_views of literals, so data() is a NUL-terminated C string that lives for
// the whole program.
const char* NotificationWord(std::int32_t code) {
  switch (code) {
    case ipc::NM_CONNECTING:
      return kReplyConnecting.data();
    case ipc::NM_CONNECTED:
      return kReplyConnected.data();
    case ipc::NM_DISCONNECTING:
      return kReplyDisconnecting.data();
    case ipc::NM_DISCONNECTED:
      return kReplyDisconnected.data();
    case ipc::NM_STATUS:
      return kReplyStatus.data();
    case ipc::NM_ERROR:
      return kReplyError.data();
    default:
      return nullptr;
  }
}

// The replacement starts after the word, so only the tab and text are scanned: word "report" with
// text "a\nb" gives "report\ta b".
std::string FormatControlLine(std::string_view word, std::string_view text) {
  std::string line(word);
  if (!text.empty()) {
    line += '\t';
    line += text;
    std::replace_if(
        line.begin() + static_cast<std::ptrdiff_t>(word.size()), line.end(),
        [](char c) { return c == '\n' || c == '\r'; }, ' ');
  }
  return line;
}

// Without a tab the whole line is the word and Text stays empty; "report\tx\ty" gives Word
// "report" and Text "x\ty", while "Report" is refused for its capital letter.
std::optional<TControlLine> ParseControlLine(std::string_view line) {
  const auto tab = line.find('\t');
  const std::string_view word = line.substr(0, tab);
  if (word.empty() ||
      !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return std::nullopt;
  TControlLine parsed{std::string(word), {}};
  if (tab != std::string_view::npos)
    parsed.Text = std::string(line.substr(tab + 1));
  return parsed;
}

}  // namespace control

namespace {

// Milliseconds left until deadline, for poll: 0 once it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  // Rounding up keeps poll from waking just before the deadline and spinning with a zero timeout;
  // the clamp keeps the count within an int.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
}

}  // namespace

std::optional<TControlClient> TControlClient::Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is zero-filled, so a path shorter than the array keeps its terminating NUL.
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd)
    return std::nullopt;
  // Non-blocking: a copy whose queue of waiting connections is full (EAGAIN) is busy, and
  // waiting for it would hang a script that could fall back on the bus.
  int result;
  do {
    result = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0)
    return std::nullopt;
  return TControlClient(std::move(fd));
}

// One deadline covers the whole line, not each send. MSG_NOSIGNAL turns a peer that has closed
// into an error return (false) instead of a SIGPIPE.
bool TControlClient::Send(std::string_view line) {
  if (!fd_)
    return false;
  std::string data(line);
  data += '\n';
  const auto deadline = std::chrono::steady_clock::now() + control::kRequestTimeout;
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd_.Get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd waiting{fd_.Get(), POLLOUT, 0};
      const int ready = ::poll(&waiting, 1, MillisecondsUntil(deadline));
      // Once the deadline has passed, poll returns 0 and the loop falls through to false.
      if (ready > 0 || (ready < 0 && errno == EINTR))
        continue;
    }
    return false;
  }
  return true;
}

std::optional<std::string> TControlClient::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto end = buffer_.find('\n');
    // A line is taken only if it fits the bound: a newline found at offset 5000 is refused, as is
    // a buffer that has grown past the bound without one.
    if (end != std::string::npos && end <= control::kMaxReplyLineBytes) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (end != std::string::npos || buffer_.size() > control::kMaxReplyLineBytes) {
      // Nothing the copy sends is this long: whatever talks there is not following the
      // protocol, and reading on would only cost memory.
      ended_ = true;
      buffer_.clear();
      fd_.Reset();
    }
    // Complete lines buffered before the end are still returned, because the search above runs
    // before this check.
    if (ended_ || !fd_)
      return std::nullopt;
    pollfd readable{fd_.Get(), POLLIN, 0};
    const int ready = ::poll(&readable, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return std::nullopt;
    char chunk[4096];
    // EAGAIN and EINTR loop back to poll; a zero return is the copy closing, which sets ended_ so
    // that Ended() tells it apart from a timeout.
    const ssize_t n = ::recv(fd_.Get(), chunk, sizeof chunk, 0);
    if (n > 0)
      buffer_.append(chunk, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
      ended_ = true;
  }
}

}  // namespace agent
