/*
 * File helpers over raw descriptors, with errors returned as std::error_code built from errno.
 * UniqueFd owns a descriptor; FileLock holds an flock lock on a descriptor it opened or borrowed;
 * WriteAll and ReadUpTo loop over partial transfers and EINTR. ReplaceFile writes a whole file by
 * filling a uniquely named temporary beside the target, then renaming or linking it into place, so
 * readers see either the old contents or the new.
 */
#include "platform/PosixFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

namespace platform {

namespace {

// A new file beside target with a name no other process or thread picks. O_EXCL with the
// final mode lets the kernel apply the umask, which a process cannot read without
// changing it for all its threads.
std::error_code CreateTemporaryBeside(const std::filesystem::path& target, mode_t mode,
                                      UniqueFd& fd, std::filesystem::path& temporary) {
  // Process id, a shared counter and a random number separate processes, threads and retries;
  // after 100 clashes file_exists is returned.
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = target;
    candidate += "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                 std::to_string(random()) + ".tmp";
    fd.Reset(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd.Valid()) {
      temporary = std::move(candidate);
      return {};
    }
    // Only a name clash is retried; any other failure, such as a denied permission, returns at
    // once.
    if (errno != EEXIST)
      return LastSystemError();
  }
  return std::make_error_code(std::errc::file_exists);
}

void SyncDirectory(const std::filesystem::path& directory) {
  UniqueFd fd(
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Valid())
    ::fsync(fd.Get());  // the new name is in place; a failed sync here loses nothing now
}

// Removes the temporary file unless it has become the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty())
      ::unlink(path_.c_str());
  }
  const std::filesystem::path& Path() const { return path_; }
  // Clearing the path leaves the destructor nothing to unlink.
  void Keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other)
    Reset(std::exchange(other.fd_, -1));
  return *this;
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = fd;
}

std::error_code UniqueFd::Close() {
  // fd_ becomes -1 before close, so neither Reset nor the destructor closes it a second time.
  const int fd = std::exchange(fd_, -1);
  // Linux frees the descriptor even when close fails, EINTR included: never retried.
  return fd < 0 || ::close(fd) == 0 ? std::error_code{} : LastSystemError();
}

std::error_code LastSystemError() {
  return {errno, std::generic_category()};
}

std::error_code LockFile(int fd, LockKind kind) {
  const int operation = kind == LockKind::Exclusive ? LOCK_EX : LOCK_SH;
  // flock blocks until granted and is restarted when a signal interrupts it.
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR)
      return LastSystemError();
  }
  return {};
}

FileLock::FileLock(const std::filesystem::path& path, LockKind kind)
    : owned_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
  if (!owned_.Valid()) {
    error_ = LastSystemError();
    return;
  }
  Take(owned_.Get(), kind);
}

FileLock::FileLock(int fd, LockKind kind) {
  Take(fd, kind);
}

void FileLock::Take(int fd, LockKind kind) {
  error_ = LockFile(fd, kind);
  // locked_ is set only on success, so the destructor unlocks only a lock actually held.
  if (!error_)
    locked_ = fd;
}

FileLock::~FileLock() {
  // A borrowed descriptor stays open, so its lock must be given back explicitly.
  if (locked_ >= 0)
    ::flock(locked_, LOCK_UN);
}

std::error_code WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return LastSystemError();
    }
    // A write of zero bytes for a non-empty buffer would loop forever, so it is reported as no
    // space.
    if (written == 0)
      return std::make_error_code(std::errc::no_space_on_device);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code ReadUpTo(int fd, std::size_t limit, std::string& bytes) {
  bytes.clear();
  // One byte past the limit is read so the caller can tell an oversized file: limit 10 on a
  // 20-byte file returns 11 bytes. SIZE_MAX is left as is to avoid overflow.
  const std::size_t most = limit == SIZE_MAX ? limit : limit + 1;
  char buffer[65536];
  while (bytes.size() < most) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, most - bytes.size()));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return LastSystemError();
    }
    if (got == 0)
      break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return {};
}

std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                            const ReplaceOptions& options) {
  struct stat existing {};
  bool exists = false;
  // The existing file is examined only when its mode is to be kept; a missing file is fine, other
  // stat errors are returned.
  if (options.keepMode) {
    exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
      return LastSystemError();
    if (exists && S_ISDIR(existing.st_mode))
      return std::make_error_code(std::errc::is_a_directory);
  }

  UniqueFd fd;
  std::filesystem::path temporaryPath;
  if (std::error_code error = CreateTemporaryBeside(path, options.mode, fd, temporaryPath))
    return error;
  TemporaryFile temporary(std::move(temporaryPath));
  // 07777 keeps permission, setuid, setgid and sticky bits and drops the file-type bits.
  if (exists && ::fchmod(fd.Get(), existing.st_mode & 07777) != 0)
    return LastSystemError();
  if (std::error_code error = WriteAll(fd.Get(), bytes))
    return error;
  if (options.fsync && ::fsync(fd.Get()) != 0)
    return LastSystemError();
  // A failed close is returned, and the target is left untouched.
  if (std::error_code error = fd.Close())
    return error;

  // After link both names refer to the new file; the temporary name is still unlinked by its
  // destructor, leaving only path.
  if (options.exclusiveCreate) {
    // link, unlike rename, refuses a name that exists; the temporary name goes either way.
    if (::link(temporary.Path().c_str(), path.c_str()) != 0)
      return LastSystemError();
  } else {
    if (::rename(temporary.Path().c_str(), path.c_str()) != 0)
      return LastSystemError();
    // rename moved the temporary name away, so there is nothing left to unlink.
    temporary.Keep();
  }
  if (options.syncDirectory)
    SyncDirectory(path.parent_path());
  return {};
}

}  // namespace platform
