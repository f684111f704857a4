/*
 * Builds the all-or-nothing ReadBuffer, WriteBuffer and CopyFrom on top of each stream's partial
 * Read and Write, which return byte counts. It implements a memory stream over a byte vector and a
 * file stream over a POSIX descriptor. The buffer calls raise EReadError or EWriteError on any
 * shortfall.
 */
#include "base/objects/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/objects/ValueTags.h"

namespace base {

void TStream::ReadBuffer(void* buffer, size_t count) {
  // A zero count never reaches Read, so an empty transfer succeeds on any stream.
  if (count != 0 && Read(buffer, count) != count) {
    throw EReadError(std::string(kStreamReadError));
  }
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count != 0 && Write(buffer, count) != count) {
    throw EWriteError(std::string(kStreamWriteError));
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source from its start; any other count copies from the source's
  // current position. For example, 40000 bytes go as 16384, 16384 and 7232, and each chunk raises
  // on a short read or write.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  char buffer[16384];
  int64_t left = count;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, sizeof buffer));
    source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    left -= static_cast<int64_t>(n);
  }
  return count;
}

size_t TMemoryStream::Read(void* buffer, size_t count) {
  // Seek allows positions past the end, and a read there finds no data.
  if (position_ >= Size()) {
    return 0;
  }
  size_t n = std::min(count, static_cast<size_t>(Size() - position_));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) {
    return 0;
  }
  size_t end = static_cast<size_t>(position_) + count;
  // Writing past the end grows the vector, and resize zero-fills any gap left by an earlier seek
  // beyond the end.
  if (end > data_.size()) {
    data_.resize(end);
  }
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = static_cast<int64_t>(end);
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Begin     ? 0
                 : origin == SeekOrigin::Current ? position_
                                                 : Size();
  // The position is clamped at 0 only; a position beyond the size stays there until the next read
  // or write.
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)));
  // This keeps the position inside data that has shrunk.
  position_ = std::min(position_, Size());
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, TFileStream::Mode::OpenRead);
  // The file is read into a separate vector first, so a failed open or read leaves the stream's
  // contents and position as they were.
  std::vector<uint8_t> data(static_cast<size_t>(file.Size()));
  file.ReadBuffer(data.data(), data.size());
  data_ = std::move(data);
  position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, TFileStream::Mode::Create);
  file.WriteBuffer(data_.data(), data_.size());
}

TFileStream::TFileStream(const std::string& fileName, Mode mode) : fileName_(fileName) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Create:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case Mode::OpenRead:
      flags |= O_RDONLY;
      break;
    case Mode::OpenWrite:
      flags |= O_WRONLY;
      break;
    case Mode::OpenReadWrite:
      flags |= O_RDWR;
      break;
  }
  // The 0666 mode only matters with O_CREAT, that is, in Create mode.
  fd_.Reset(::open(fileName.c_str(), flags, 0666));
  if (!fd_) {
    // errno is taken before the message is built, since building it could change errno.
    std::string reason = std::strerror(errno);
    if (mode == Mode::Create) {
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
    }
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
  }
}

TFileStream::~TFileStream() = default;

// Reads until count bytes arrived, the file ends, or the read fails (other than by an
// interruption).
size_t TFileStream::Read(void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(fd_.Get(), static_cast<char*>(buffer) + done, count - done);
    // An interrupted read is retried; end of file or any other error stops the loop with what has
    // arrived so far.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// All or nothing, as far as the caller can tell: a stream's writer raises on any
// shortfall.
size_t TFileStream::Write(const void* buffer, size_t count) {
  const std::string_view bytes(static_cast<const char*>(buffer), count);
  return platform::WriteAll(fd_.Get(), bytes) ? 0 : count;
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Begin     ? SEEK_SET
               : origin == SeekOrigin::Current ? SEEK_CUR
                                               : SEEK_END;
  off_t result = ::lseek(fd_.Get(), offset, whence);
  // When lseek fails, the position does not change and is returned as it stands.
  return result < 0 ? Position() : result;
}

int64_t TFileStream::Size() const {
  struct stat info {};
  // If fstat fails, the size reads as 0.
  return ::fstat(fd_.Get(), &info) == 0 ? info.st_size : 0;
}

int64_t TFileStream::Position() const {
  off_t result = ::lseek(fd_.Get(), 0, SEEK_CUR);
  return result < 0 ? 0 : result;
}

}  // namespace base
