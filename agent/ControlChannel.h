// The local control channel: a Unix stream socket on which every running copy answers
// scripts on its own machine. The bus cannot serve them: only one process per machine
// holds the bus port, so a script beside a running copy could neither ask for the line
// nor ask what it is doing.
//
// Protocol: one request line per connection ("status", "connect", "disconnect", "show"),
// answered by lines "<word>" or "<word><TAB><text>", each ended by "\n":
//   status      report<TAB><line report (ipc/LineReport.h)>, then the copy closes
//   connect,    report<TAB><line report> (the state at the request), then one line per
//   disconnect  line-state notification the copy handles afterwards, until the client
//               closes the connection
//   show        "shown" (a window brought itself forward) or "headless", then close
//   other       error<TAB>unknown request, then close
//
// Who may connect: the socket's folder and mode are the first fence (the user's private
// runtime folder, or the system service's group-reachable folder); the server checks
// the peer's credentials as well, so a socket placed in a wider folder by mistake still
// serves only its owner.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Synchronize.h"
#include "platform/PosixFile.h"

namespace agent {

// $NIMBREL_CONTROL_SOCKET when set and not empty, else "control" in the user's private
// runtime folder (the one that holds the line table). Empty when no private folder can
// be had.
std::string ControlSocketPath();

// The system service's socket; its folder is 0750 root:nimbrel, the socket 0660.
inline constexpr const char* kSystemControlSocket = "/run/nimbrel/control";

namespace control {

inline constexpr std::string_view kRequestStatus = "status";
inline constexpr std::string_view kRequestConnect = "connect";
inline constexpr std::string_view kRequestDisconnect = "disconnect";
inline constexpr std::string_view kRequestShow = "show";

inline constexpr std::string_view kReplyReport = "report";
inline constexpr std::string_view kReplyConnecting = "connecting";
inline constexpr std::string_view kReplyConnected = "connected";
inline constexpr std::string_view kReplyDisconnecting = "disconnecting";
inline constexpr std::string_view kReplyDisconnected = "disconnected";
inline constexpr std::string_view kReplyStatus = "status";
inline constexpr std::string_view kReplyError = "error";
inline constexpr std::string_view kReplyShown = "shown";
inline constexpr std::string_view kReplyHeadless = "headless";

inline constexpr std::string_view kUnknownRequestText = "unknown request";

// Bounds the server keeps, so one careless or hostile local client costs little.
inline constexpr std::size_t kMaxRequestBytes = 256;  // a request line without its "\n"
inline constexpr std::size_t kMaxClients = 16;        // connections at once
inline constexpr std::chrono::milliseconds kRequestTimeout{2000};  // to send the line
inline constexpr std::size_t kMaxPendingReplyBytes = 64 * 1024;    // unread by the peer
// The client's bound on one reply line.
inline constexpr std::size_t kMaxReplyLineBytes = 4 * 1024;

// The word a line-state notification (ipc/NotifyCodes.h: NM_CONNECTING ... NM_ERROR) is
// passed on with; null for every other code.
const char* NotificationWord(std::int32_t code);

struct TControlLine {
  std::string Word;
  std::string Text;  // empty when the line is the word alone
  bool operator==(const TControlLine&) const = default;
};

// "<word>" when text is empty, else "<word><TAB><text>", without the "\n". Line breaks in
// text become spaces: a text must never end the line early and pass as a line of its own.
std::string FormatControlLine(std::string_view word, std::string_view text = {});

// A line split at its first tab (the text may hold further tabs, as a report does). The
// word must be lower-case ASCII letters; nullopt otherwise.
std::optional<TControlLine> ParseControlLine(std::string_view line);

}  // namespace control

class TControlServer;
namespace detail {
struct TControlConnection;
}

// The answer side of one accepted request; main thread. The server owns the socket: once
// the peer has gone, the reply is closed or the server is destroyed, writes do nothing.
// Dropping the last reference closes the connection.
class TControlReply {
 public:
  explicit TControlReply(std::shared_ptr<detail::TControlConnection> connection);
  ~TControlReply();
  TControlReply(const TControlReply&) = delete;
  TControlReply& operator=(const TControlReply&) = delete;

  // Appends "\n" and sends without blocking; what the peer does not take yet waits and is
  // sent as it reads. A peer with more than kMaxPendingReplyBytes waiting is dropped.
  void Write(std::string_view line);
  // Ends the connection once what is waiting has been sent (or the peer has had
  // kRequestTimeout to take it).
  void Close();
  // False once closed, dropped, or the peer has gone.
  bool Open() const;

 private:
  std::shared_ptr<detail::TControlConnection> connection_;
};

class TControlServer {
 public:
  enum class Access {
    Owner,          // socket 0600; peers of this user or root
    OwnerAndGroup,  // socket 0660 in a folder the caller made group-reachable; any peer
  };
  using Handler =
      std::function<void(const std::string& request, std::shared_ptr<TControlReply> reply)>;

  enum class OpenStatus {
    Opened,
    InUse,  // a live copy answers on the path; it is left alone
    Failed,
  };
  struct OpenResult {
    OpenStatus Status = OpenStatus::Failed;
    std::unique_ptr<TControlServer> Server;  // set when Opened
    std::string Message;                     // why, when Failed
  };

  // Binds path (a stale socket left by a copy that died is replaced) and starts
  // listening. handler runs on the main thread, once per request line, with the line
  // without its "\n". Main thread.
  static OpenResult Open(const std::string& path, Access access, Handler handler);

  // Stops the listener, closes every connection and removes the socket file if it is
  // still the one this server bound. Main thread.
  ~TControlServer();
  TControlServer(const TControlServer&) = delete;
  TControlServer& operator=(const TControlServer&) = delete;

  const std::string& Path() const { return path_; }

 private:
  struct Core;         // what queued requests reach while the server lives
  struct Connections;  // the listener's while it runs

  TControlServer(std::string path, Access access, platform::UniqueFd listener,
                 platform::UniqueFd lock, Handler handler);
  void Listen(base::WorkerThread& thread, const std::weak_ptr<Core>& core);
  bool PeerAllowed(int fd) const;
  void RemoveOwnSocket();

  std::string path_;
  Access access_;
  platform::UniqueFd listener_;
  platform::UniqueFd lockFile_;  // serialises binding, stale-socket removal and unlinking
  dev_t device_ = 0;             // the socket file this server bound, told apart from a successor
  ino_t inode_ = 0;
  std::shared_ptr<Core> core_;
  std::unique_ptr<Connections> connections_;
  base::WorkerThread listenerThread_;
};

// The asking side: a connection to a copy's control socket, owning its descriptor.
class TControlClient {
 public:
  // nullopt when nothing listens on path (no file, a stale socket, no access).
  static std::optional<TControlClient> Connect(const std::string& path);

  TControlClient(TControlClient&&) noexcept = default;
  TControlClient& operator=(TControlClient&&) noexcept = default;

  // Sends line and "\n"; false when the copy has gone or does not take it within
  // kRequestTimeout.
  bool Send(std::string_view line);
  // The next line without its "\n"; nullopt at the end of the stream, on timeout, or when
  // a line grows beyond kMaxReplyLineBytes (the stream is then given up).
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Whether the stream has ended (the copy closed it, or it was given up): tells an end
  // from a timeout after ReadLine gave nothing.
  bool Ended() const { return ended_; }

 private:
  explicit TControlClient(platform::UniqueFd fd) : fd_(std::move(fd)) {}

  platform::UniqueFd fd_;
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace agent
