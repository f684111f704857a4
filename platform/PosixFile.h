// The file and descriptor handling every part of the program shares: an owner for a
// descriptor, an flock, a write that finishes, and the replacement of a file's contents.
// Each of these once had several copies that disagreed on what a signal arriving in the
// middle does (one lock gave up, one write loop gave up) and on whether a replaced file
// survives a crash; with one copy the answer is the same everywhere and is written in
// the options a caller passes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// One owned file descriptor, closed when its owner goes: an owner cannot forget to
// close, or close twice, on any early return.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  explicit operator bool() const { return Valid(); }

  // Closes the descriptor held, if any, and takes fd.
  void Reset(int fd = -1);
  // Closes now and says whether close reported an error: a file system may tell of a
  // failed write only there, and a file that is to replace another must not.
  std::error_code Close();

 private:
  int fd_ = -1;
};

// The error of the last failed system call.
std::error_code LastSystemError();

enum class LockKind { Shared, Exclusive };

// Waits for an flock on fd, however many signals arrive meanwhile.
std::error_code LockFile(int fd, LockKind kind);

// An flock held for this object's life, so that a read-change-write of another process
// cannot interleave with ours.
class FileLock {
 public:
  // Opens path (made 0600 when missing) and waits for the lock on it.
  FileLock(const std::filesystem::path& path, LockKind kind);
  // Waits for the lock on fd, which stays the caller's and must outlive this.
  FileLock(int fd, LockKind kind);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return locked_ >= 0; }
  // Why the lock is not held.
  std::error_code Error() const { return error_; }

 private:
  void Take(int fd, LockKind kind);

  UniqueFd owned_;
  int locked_ = -1;
  std::error_code error_;
};

// Writes all of bytes, resuming after signals and short writes. A device that takes no
// more without saying why gives ENOSPC.
std::error_code WriteAll(int fd, std::string_view bytes);

// Reads fd to its end into bytes, resuming after signals and short reads, but never more
// than limit + 1 bytes: a caller that finds bytes.size() > limit has a file too large for
// it without having held all of it (a device such as /dev/zero has no end).
std::error_code ReadUpTo(int fd, std::size_t limit, std::string& bytes);

// How ReplaceFile treats the old file and the disk.
struct ReplaceOptions {
  // The permissions a new file gets, less the umask.
  mode_t mode = 0600;
  // An existing file's permissions carry over to its replacement instead.
  bool keepMode = false;
  // The contents reach the disk before the new file takes the old one's place, so a
  // machine that crashes keeps the old contents or the new, never an empty file.
  bool fsync = true;
  // The new name reaches the disk too, so the replacement itself survives a crash.
  bool syncDirectory = true;
  // Only a file that does not exist yet is written: an existing one stays as it is and
  // the answer is std::errc::file_exists. A reader never sees it half-written.
  bool exclusiveCreate = false;
};

// Gives path the contents bytes at once: they go to a new file beside it, which then
// takes path's place, so a reader, or a process that dies, sees the old contents or the
// new. On any failure path is left as it was and no temporary file stays behind. A
// symbolic link at path is itself replaced; callers that mean its target resolve it.
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                            const ReplaceOptions& options);

}  // namespace platform
