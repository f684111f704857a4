/*
 * Tests the file and memory streams. It covers writing, seeking, reading back, the exact texts of
 * read and open errors, a memory stream growing when a write runs past its end, copying, and
 * cutting a stream shorter, which also moves the position.
 */
#include "base/objects/Stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace base {
namespace {

TEST(StreamTest, FileStreamWritesSeeksAndReadsBack) {
  // The process id in the file name keeps test runs that happen at the same time from sharing one
  // file.
  std::string name =
      (std::filesystem::temp_directory_path() / ("nimbrel-stream-" + std::to_string(::getpid())))
          .string();
  {
    // The stream is destroyed when the inner scope ends, which closes the file before it is read
    // back.
    TFileStream file(name, TFileStream::Mode::Create);
    file.WriteBuffer("hello world", 11);
    EXPECT_EQ(file.Size(), 11);
  }
  TMemoryStream memory;
  memory.LoadFromFile(name);
  EXPECT_EQ(memory.Bytes(), "hello world");
  TFileStream file(name, TFileStream::Mode::OpenRead);
  file.Seek(6, SeekOrigin::Begin);
  char word[5];
  file.ReadBuffer(word, 5);
  EXPECT_EQ(std::string(word, 5), "world");
  try {
    // After reading five bytes from offset 6 the position is 11, the end of the file, so reading
    // one more byte must throw.
    file.ReadBuffer(word, 1);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  std::filesystem::remove(name);
  try {
    TFileStream missing(name, TFileStream::Mode::OpenRead);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    // rfind(..., 0) == 0 checks only the start of the message; the text that follows depends on
    // the system.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + name + "\". ", 0), 0u);
  }
}

TEST(StreamTest, MemoryStreamGrowsWhereItWritesAndCopies) {
  TMemoryStream stream("abcdef");
  // Seeking -2 from the end of six bytes gives position 4; writing three bytes replaces "ef" and
  // grows the stream to seven.
  stream.Seek(-2, SeekOrigin::End);
  stream.WriteBuffer("XYZ", 3);
  EXPECT_EQ(stream.Bytes(), "abcdXYZ");
  TMemoryStream copy;
  // A count of 0 copies the whole source, as the seven bytes show.
  copy.CopyFrom(stream, 0);
  EXPECT_EQ(copy.Bytes(), "abcdXYZ");
  // The position was 7 after the write; cutting the stream to 2 pulls it back to 2.
  stream.SetSize(2);
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_EQ(stream.Bytes(), "ab");
}

}  // namespace
}  // namespace base
