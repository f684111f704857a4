// Byte streams: the abstract stream, a memory stream and a file stream. Object streams,
// the notification codec and settings read and write through them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "platform/PosixFile.h"

namespace base {

class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum class SeekOrigin { Begin, Current, End };

class TStream : public TObject {
  NIMBREL_CLASS(TStream, TObject)

  // Reads or writes up to count bytes; returns how many were moved.
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  // Returns the new position.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::Begin); }

  // All or nothing: EReadError "Stream read error" / EWriteError "Stream write error".
  void ReadBuffer(void* buffer, size_t count);
  void WriteBuffer(const void* buffer, size_t count);
  // Copies count bytes from the source's position, or the whole source when count is 0.
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
  NIMBREL_CLASS(TMemoryStream, TStream)

  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes) : data_(bytes.begin(), bytes.end()) {}

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const override { return position_; }

  void SetSize(int64_t size);
  void Clear();
  const std::vector<uint8_t>& Data() const { return data_; }
  std::string Bytes() const { return std::string(data_.begin(), data_.end()); }
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

class TFileStream : public TStream {
  NIMBREL_CLASS(TFileStream, TStream)

  enum class Mode { Create, OpenRead, OpenWrite, OpenReadWrite };
  // EFCreateError 'Cannot create file "<name>". <reason>' or
  // EFOpenError 'Cannot open file "<name>". <reason>'.
  TFileStream(const std::string& fileName, Mode mode);
  ~TFileStream() override;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override;
  int64_t Position() const override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  platform::UniqueFd fd_;
};

}  // namespace base
