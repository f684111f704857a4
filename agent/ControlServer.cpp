// The serving side of the control channel. One listener thread accepts connections and
// reads request lines; it blocks in poll() until a socket or its wake-up descriptor has
// something, so an idle copy costs no wake-ups. Requests are handed to the main thread,
// whose replies write without blocking; what a slow reader has not taken yet is sent by
// the listener as the socket drains.
//
// Only the listener closes client descriptors (the main thread shuts a connection down,
// which the listener sees), so poll never watches a descriptor number that was closed and
// handed out again meanwhile.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "agent/ControlChannel.h"

namespace agent {

using Clock = std::chrono::steady_clock;

namespace detail {

// Wakes the listener out of poll(): an eventfd, shared with the connections so a reply
// can still signal (harmlessly) after the server has gone.
class TWaker {
 public:
  TWaker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  bool Valid() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }
  void Wake() const {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can go wrong worth reporting.
    [[maybe_unused]] const auto written = ::write(fd_.Get(), &one, sizeof one);
  }
  void Drain() const {
    std::uint64_t count;
    [[maybe_unused]] const auto read = ::read(fd_.Get(), &count, sizeof count);
  }

 private:
  platform::UniqueFd fd_;
};

struct TControlConnection {
  TControlConnection(platform::UniqueFd socket, std::shared_ptr<TWaker> wake)
      : fd(std::move(socket)), waker(std::move(wake)) {}

  // Guarded by mutex: the main thread writes, the listener flushes and closes.
  std::mutex mutex;
  platform::UniqueFd fd;          // reset by the listener only
  std::string pending;            // written, not yet taken by the peer
  bool open = true;               // false once closed, dropped or the peer has gone
  Clock::time_point lingerUntil;  // a closed connection's last chance to send pending
  const std::shared_ptr<TWaker> waker;

  // The listener's own.
  bool handedOver = false;     // the request line went to the main thread
  bool peerWriteShut = false;  // the peer sent its request and shut its sending side
  std::string request;
  Clock::time_point requestDeadline;

  // Sends what is pending as far as the socket takes it. Mutex held.
  void FlushLocked() {
    while (!pending.empty() && fd) {
      const ssize_t n =
          ::send(fd.Get(), pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        pending.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else {
        EndLocked();  // the peer has gone
      }
    }
  }

  // Gives the connection up: nothing more is sent, and the shut-down shows the listener
  // (and the peer) that it is over. Mutex held.
  void EndLocked() {
    open = false;
    pending.clear();
    if (fd)
      ::shutdown(fd.Get(), SHUT_RDWR);
  }

  // Whether the listener may close it now. Mutex held.
  bool FinishedLocked(Clock::time_point now) const {
    return !fd || (!open && (pending.empty() || now >= lingerUntil));
  }
};

}  // namespace detail

using detail::TControlConnection;

// ---- TControlReply -----------------------------------------------------------------

TControlReply::TControlReply(std::shared_ptr<TControlConnection> connection)
    : connection_(std::move(connection)) {}

TControlReply::~TControlReply() {
  Close();
}

void TControlReply::Write(std::string_view line) {
  if (!connection_)
    return;
  TControlConnection& connection = *connection_;
  std::lock_guard lock(connection.mutex);
  if (!connection.open || !connection.fd)
    return;
  const std::size_t start = connection.pending.size();
  connection.pending.append(line);
  // One line per call: a line break inside would pass for a line of its own.
  std::replace(connection.pending.begin() + static_cast<std::ptrdiff_t>(start),
               connection.pending.end(), '\n', ' ');
  connection.pending += '\n';
  connection.FlushLocked();
  if (connection.pending.size() > control::kMaxPendingReplyBytes)
    connection.EndLocked();
  if (!connection.pending.empty() || !connection.open)
    connection.waker->Wake();
}

void TControlReply::Close() {
  if (!connection_)
    return;
  TControlConnection& connection = *connection_;
  std::lock_guard lock(connection.mutex);
  if (!connection.open)
    return;
  connection.open = false;
  if (connection.pending.empty() && connection.fd)
    ::shutdown(connection.fd.Get(), SHUT_RDWR);
  else
    connection.lingerUntil = Clock::now() + control::kRequestTimeout;
  connection.waker->Wake();
}

bool TControlReply::Open() const {
  if (!connection_)
    return false;
  std::lock_guard lock(connection_->mutex);
  return connection_->open && connection_->fd.Valid();
}

// ---- TControlServer ----------------------------------------------------------------

struct TControlServer::Core {
  Handler handler;
};

struct TControlServer::Connections {
  std::shared_ptr<detail::TWaker> waker = std::make_shared<detail::TWaker>();
  std::vector<std::shared_ptr<TControlConnection>> list;
  Clock::time_point acceptPausedUntil;  // after running out of descriptors
};

namespace {

std::string ErrorText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

enum class Probe { Live, Stale, Gone, Failed };

// What answers on a path whose bind said "in use".
Probe ProbeSocket(const sockaddr_un& address, int& error) {
  platform::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe) {
    error = errno;
    return Probe::Failed;
  }
  int result;
  do {
    result = ::connect(probe.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  error = result == 0 ? 0 : errno;
  if (result == 0 || error == EAGAIN || error == EINPROGRESS)
    return Probe::Live;  // EAGAIN: its queue is full, so somebody listens
  if (error == ECONNREFUSED)
    return Probe::Stale;
  if (error == ENOENT)
    return Probe::Gone;
  return Probe::Failed;
}

}  // namespace

TControlServer::OpenResult TControlServer::Open(const std::string& path, Access access,
                                                Handler handler) {
  OpenResult result;
  sockaddr_un address;
  if (path.empty()) {
    result.Message = "no private runtime folder for the control socket";
    return result;
  }
  if (!FillAddress(path, address)) {
    result.Message = "the control socket path is too long: " + path;
    return result;
  }
  // Two copies starting together must not both find a stale socket and each remove the
  // other's fresh one.
  const std::string lockPath = path + ".lock";
  platform::UniqueFd lockFile(
      ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lockFile) {
    result.Message = ErrorText("cannot open " + lockPath, errno);
    return result;
  }
  std::optional<platform::FileLock> lock(std::in_place, lockFile.Get(),
                                         platform::LockKind::Exclusive);

  platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) {
    result.Message = ErrorText("cannot make a socket", errno);
    return result;
  }
  // On Linux the socket file takes the socket's own mode (less the umask) at bind, so it
  // is never wider than this, not even for a moment, and the process-wide umask is left
  // alone for the other threads.
  const mode_t mode = access == Access::Owner ? 0600 : 0660;
  if (::fchmod(listener.Get(), mode) != 0) {
    result.Message = ErrorText("cannot set the socket's mode", errno);
    return result;
  }
  bool bound = false;
  for (int attempt = 0; attempt < 3 && !bound; ++attempt) {
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      bound = true;
      break;
    }
    if (errno != EADDRINUSE) {
      result.Message = ErrorText("cannot bind " + path, errno);
      return result;
    }
    int error = 0;
    switch (ProbeSocket(address, error)) {
      case Probe::Live:
        result.Status = OpenStatus::InUse;
        result.Message = "another copy answers on " + path;
        return result;
      case Probe::Stale: {
        // Left by a copy that died; only a socket is removed, never another kind of file.
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0) {
          if (errno == ENOENT)
            break;
          result.Message = ErrorText("cannot look at " + path, errno);
          return result;
        }
        if (!S_ISSOCK(status.st_mode)) {
          result.Message = path + " exists and is not a socket";
          return result;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
          result.Message = ErrorText("cannot remove the stale socket " + path, errno);
          return result;
        }
        break;
      }
      case Probe::Gone:
        break;
      case Probe::Failed:
        result.Message = ErrorText("cannot reach " + path, error);
        return result;
    }
  }
  if (!bound) {
    result.Message = "cannot bind " + path + ": it keeps reappearing";
    return result;
  }
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) {
    result.Message = ErrorText("cannot look at " + path, errno);
    ::unlink(path.c_str());
    return result;
  }
  const mode_t madeMode = status.st_mode & 07777;
  if ((madeMode & ~mode) != 0) {
    // Only a system that ignores the socket's own mode at bind gets here; a socket that
    // was open wider, even for a moment, is not served.
    result.Message = path + " was made with a wider mode than asked for";
    ::unlink(path.c_str());
    return result;
  }
  // The umask may have taken bits; give back exactly what was asked for.
  if (madeMode != mode && ::chmod(path.c_str(), mode) != 0) {
    result.Message = ErrorText("cannot set the mode of " + path, errno);
    ::unlink(path.c_str());
    return result;
  }
  if (::listen(listener.Get(), static_cast<int>(control::kMaxClients) * 2) != 0) {
    result.Message = ErrorText("cannot listen on " + path, errno);
    ::unlink(path.c_str());
    return result;
  }
  // Bound and listening: a copy that probes now finds it alive.
  lock.reset();
  std::unique_ptr<TControlServer> server(new TControlServer(
      path, access, std::move(listener), std::move(lockFile), std::move(handler)));
  server->device_ = status.st_dev;
  server->inode_ = status.st_ino;
  if (!server->connections_->waker->Valid()) {
    result.Message = ErrorText("cannot make the listener's wake-up", errno);
    return result;  // the destructor removes the socket file
  }
  std::weak_ptr<Core> core = server->core_;
  TControlServer* self = server.get();
  server->listenerThread_.Start(
      [self, core](base::WorkerThread& thread) { self->Listen(thread, core); });
  result.Status = OpenStatus::Opened;
  result.Server = std::move(server);
  return result;
}

TControlServer::TControlServer(std::string path, Access access, platform::UniqueFd listener,
                               platform::UniqueFd lock, Handler handler)
    : path_(std::move(path)),
      access_(access),
      listener_(std::move(listener)),
      lockFile_(std::move(lock)),
      core_(std::make_shared<Core>(Core{std::move(handler)})),
      connections_(std::make_unique<Connections>()) {}

TControlServer::~TControlServer() {
  // Requests still queued for the main thread find no handler from here on.
  core_.reset();
  listenerThread_.Terminate();
  connections_->waker->Wake();
  listenerThread_.WaitFor();
  for (const auto& connection : connections_->list) {
    std::lock_guard lock(connection->mutex);
    connection->EndLocked();
    connection->fd.Reset();
  }
  connections_->list.clear();
  RemoveOwnSocket();
  listener_.Reset();
}

void TControlServer::RemoveOwnSocket() {
  if (inode_ == 0)
    return;
  // Under the lock: a copy that found this socket stale and bound its own in its place
  // keeps it.
  platform::FileLock lock(lockFile_.Get(), platform::LockKind::Exclusive);
  struct stat status;
  if (::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
    ::unlink(path_.c_str());
}

bool TControlServer::PeerAllowed(int fd) const {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
    return false;
  if (access_ == Access::OwnerAndGroup)
    return true;  // the socket's mode and folder decide who reaches it
  return peer.uid == ::geteuid() || peer.uid == 0;
}

namespace {

// Reads what the peer sent of its request line; the line once it is whole. Sets done
// when the connection has to go (closed early, too long, failed).
std::optional<std::string> ReadRequest(TControlConnection& connection, bool& done) {
  char chunk[512];
  const ssize_t n = ::recv(connection.fd.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return std::nullopt;
  if (n <= 0) {
    done = true;
    return std::nullopt;
  }
  connection.request.append(chunk, static_cast<std::size_t>(n));
  const auto end = connection.request.find('\n');
  if (end == std::string::npos || end > control::kMaxRequestBytes) {
    done = connection.request.size() > control::kMaxRequestBytes;
    return std::nullopt;
  }
  std::string line = connection.request.substr(0, end);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  // One request per connection: what follows the line is not read.
  std::string().swap(connection.request);
  return line;
}

}  // namespace

void TControlServer::Listen(base::WorkerThread& thread, const std::weak_ptr<Core>& core) {
  Connections& state = *connections_;
  std::vector<pollfd> watched;
  while (!thread.Terminated()) {
    Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> nextDeadline;
    const auto consider = [&](Clock::time_point deadline) {
      if (!nextDeadline || deadline < *nextDeadline)
        nextDeadline = deadline;
    };
    watched.clear();
    watched.push_back({state.waker->Fd(), POLLIN, 0});
    const bool acceptPaused = now < state.acceptPausedUntil;
    if (acceptPaused)
      consider(state.acceptPausedUntil);
    watched.push_back({acceptPaused ? -1 : listener_.Get(), POLLIN, 0});
    for (const auto& connection : state.list) {
      std::lock_guard lock(connection->mutex);
      short events = 0;
      if (!connection->handedOver) {
        events = POLLIN;
        consider(connection->requestDeadline);
      } else {
        // Asking for POLLRDHUP only until it came: a half-closed peer would otherwise
        // wake the listener for ever. A peer that goes for good shows as POLLHUP.
        if (!connection->peerWriteShut)
          events |= POLLRDHUP;
        if (!connection->pending.empty())
          events |= POLLOUT;
        if (!connection->open)
          consider(connection->lingerUntil);
      }
      watched.push_back({connection->fd.Get(), events, 0});
    }
    int timeout = -1;
    if (nextDeadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*nextDeadline - now);
      timeout =
          static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1 << 30));
    }
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "control channel poll");
    }
    if (watched[0].revents != 0)
      state.waker->Drain();
    if (thread.Terminated())
      break;

    now = Clock::now();
    for (std::size_t i = 0; i < state.list.size(); ++i) {
      TControlConnection& connection = *state.list[i];
      const short revents = watched[i + 2].revents;
      std::lock_guard lock(connection.mutex);
      if (!connection.handedOver) {
        bool done = false;
        if (revents != 0) {
          if (auto line = ReadRequest(connection, done)) {
            connection.handedOver = true;
            connection.requestDeadline = {};
            base::Queue([core, held = state.list[i], line = std::move(*line)] {
              const auto alive = core.lock();
              if (!alive)
                return;
              auto reply = std::make_shared<TControlReply>(held);
              if (alive->handler)
                alive->handler(line, std::move(reply));
            });
          }
        }
        if (done || (!connection.handedOver && now >= connection.requestDeadline))
          connection.EndLocked();
      } else {
        if (revents & (POLLHUP | POLLERR))
          connection.EndLocked();  // gone, or shut down by the main thread
        if (revents & POLLRDHUP)
          connection.peerWriteShut = true;
        if (revents & POLLOUT)
          connection.FlushLocked();
      }
      if (!connection.handedOver ? !connection.open : connection.FinishedLocked(now))
        connection.fd.Reset();
    }
    std::erase_if(state.list, [](const std::shared_ptr<TControlConnection>& connection) {
      std::lock_guard lock(connection->mutex);
      return !connection->fd;
    });

    if (watched[1].revents & POLLIN) {
      for (;;) {
        platform::UniqueFd client(
            ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client) {
          if (errno == EINTR || errno == ECONNABORTED)
            continue;
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The waiting connection cannot be taken, and the listening socket stays
            // readable: pause accepting rather than spin on it.
            state.acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
          }
          break;
        }
        // Refused peers and peers beyond the bound are closed here, unanswered.
        if (state.list.size() >= control::kMaxClients || !PeerAllowed(client.Get()))
          continue;
        auto connection = std::make_shared<TControlConnection>(std::move(client), state.waker);
        connection->requestDeadline = Clock::now() + control::kRequestTimeout;
        state.list.push_back(std::move(connection));
      }
    }
  }
}

}  // namespace agent
