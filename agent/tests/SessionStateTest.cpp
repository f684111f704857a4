// The server's session file: what it writes comes back, and anything else is no state.
#include "agent/SessionState.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/ras/tests/RasTestSupport.h"

namespace agent {
namespace {

// Each test gets a fresh temporary directory; path_ names the session file for a logs/
// subdirectory inside it.
class SessionStateTest : public ::testing::Test {
 protected:
  platform::ras::testing::TemporaryDirectory dir_;
  std::string path_ = SessionStateFileName(dir_.path().string() + "/logs/");
};

TEST_F(SessionStateTest, WhatIsWrittenComesBackOwnerOnlyAndGoesWhenRemoved) {
  const TSessionState state{"Office", "PC1", base::EncodeDateTime(2003, 12, 5, 10, 0, 1, 500),
                            true};
  // A false return from the write and remove calls means success.
  ASSERT_FALSE(WriteSessionState(path_, state));
  EXPECT_EQ(ReadSessionState(path_), state);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // Only the permission bits are compared: read and write for the owner, nothing for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(RemoveSessionState(path_));
  EXPECT_EQ(ReadSessionState(path_), std::nullopt);
  EXPECT_FALSE(RemoveSessionState(path_));  // already gone: no error
}

TEST_F(SessionStateTest, AFileThatIsNotAStateIsNone) {
  // The directory is made here because the texts are written directly with ofstream.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  // The texts range from empty and binary to missing keys, Connected=yes, an empty Entry, and a
  // Start written with a comma, as nan, negative or 1e300. The last one has a 5000-character
  // caller.
  for (const std::string& text :
       {std::string(""), std::string("garbage\x01\xff"),
        std::string("[Session]\nEntry=Office\nCaller=PC1\n"),
        std::string("[Session]\nEntry=Office\nCaller=PC1\nStart=37960.4\n"),
        std::string("[Session]\nEntry=Office\nCaller=PC1\nStart=37960.4\nConnected=yes\n"),
        std::string("[Session]\nEntry=\nCaller=PC1\nStart=37960.4\n"),
        std::string("[Session]\nEntry=Office\nCaller=PC1\nStart=37960,4\n"),
        std::string("[Session]\nEntry=Office\nCaller=PC1\nStart=nan\n"),
        std::string("[Session]\nEntry=Office\nCaller=PC1\nStart=-5\n"),
        std::string("[Session]\nEntry=Office\nCaller=PC1\nStart=1e300\n"),
        "[Session]\nEntry=Office\nCaller=" + std::string(5000, 'x') + "\nStart=37960.4\n"}) {
    // trunc rewrites the file each round, so no earlier text remains.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    // A failure prints at most 60 characters, since the last text runs past 5000.
    EXPECT_EQ(ReadSessionState(path_), std::nullopt) << text.substr(0, 60);
  }
}

}  // namespace
}  // namespace agent
