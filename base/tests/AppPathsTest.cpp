/*
 * Tests the path helpers and the queries about the running program and machine. The table cases
 * show that only a dot after the last slash starts an extension, that only the last extension is
 * replaced and that a trailing dot is kept and given the new extension. Other cases check paths
 * longer than 255 characters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "base/AppPaths.h"

namespace base {
namespace {

struct ExtensionCase {
  std::string path, ext, expected;
};

// Lets gtest show the path and the extension when a case fails.
void PrintTo(const ExtensionCase& c, std::ostream* out) {
  *out << c.path << " " << c.ext;
}

class ChangeExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ChangeExtensionTest, ReplacesOrAppendsTheFileNamesExtension) {
  std::string path = GetParam().path;
  ChangeExtension(path, GetParam().ext);
  EXPECT_EQ(path, GetParam().expected);
}

// A dot in a directory name is ignored, "a.tar.gz" loses only ".gz", and an empty path becomes
// ".ini".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeExtensionTest,
    ::testing::Values(ExtensionCase{"/dir/prog.exe", "ini", "/dir/prog.ini"},
                      ExtensionCase{"/dir.old/prog", "ini", "/dir.old/prog.ini"},
                      ExtensionCase{"/dir/prog.", "ini", "/dir/prog.ini"},
                      ExtensionCase{"/opt/x/nimbrel", "ini", "/opt/x/nimbrel.ini"},
                      ExtensionCase{"/dir/a.tar.gz", "Lang", "/dir/a.tar.Lang"},
                      ExtensionCase{"prog", "log", "prog.log"}, ExtensionCase{"", "ini", ".ini"}));

// Positions count from 1 and 0 means not found; in "/a/b" the second slash is the third character.
TEST(LastCharPos, CountsFromOneAndWorksBeyond255Characters) {
  EXPECT_EQ(LastCharPos('/', "/a/b"), 3);
  EXPECT_EQ(LastCharPos('/', "ab"), 0);
  EXPECT_EQ(LastCharPos('/', ""), 0);
  const std::string deep = "/" + std::string(300, 'd') + "/prog";
  // The path is "/" plus 300 characters plus "/prog", so the last slash is character 302.
  EXPECT_EQ(LastCharPos('/', deep), 302);
}

TEST(ChangeExtension, HandlesPathsLongerThan255Characters) {
  // The directory has 404 characters, and its ".x" must not count as the file's extension.
  const std::string dir = "/" + std::string(400, 'd') + ".x/";
  std::string path = dir + "prog";
  ChangeExtension(path, "ini");
  EXPECT_EQ(path, dir + "prog.ini");
}

struct PartsCase {
  std::string path, directory, stem;
};

void PrintTo(const PartsCase& c, std::ostream* out) {
  *out << c.path;
}

class PathPartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(PathPartsTest, SplitsAtTheLastSlashAndDot) {
  EXPECT_EQ(PathDirectory(GetParam().path), GetParam().directory);
  EXPECT_EQ(PathStem(GetParam().path), GetParam().stem);
}

// The directory keeps its trailing slash; the stem drops only the last extension; a bare name has
// an empty directory.
INSTANTIATE_TEST_SUITE_P(Cases, PathPartsTest,
                         ::testing::Values(PartsCase{"/opt/x/nimbrel", "/opt/x/", "nimbrel"},
                                           PartsCase{"/dir/prog.exe", "/dir/", "prog"},
                                           PartsCase{"/dir.old/prog", "/dir.old/", "prog"},
                                           PartsCase{"/dir/a.b.c", "/dir/", "a.b"},
                                           PartsCase{"prog", "", "prog"}));

TEST(AppPaths, DescribeTheRunningExecutable) {
  // On Linux this link gives the full path of the running test binary.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::string dir = GetAppDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(dir, exe.parent_path().string() + "/");
  EXPECT_EQ(GetAppName(), "base_tests");  // no extension: the whole name
  // The binary has no extension, so ".ini" is simply added to the full path.
  EXPECT_EQ(GetAppFileWithExt("ini"), exe.string() + ".ini");
}

TEST(AppPaths, MachineNamesComeFromTheSystem) {
  char host[256] = {};
  // Passing one byte less than the buffer keeps its last zero byte as the end of the string.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  // The expected name is the host name up to its first dot.
  EXPECT_EQ(GetLocalComputerName(), std::string(host).substr(0, std::string(host).find('.')));
  EXPECT_FALSE(GetLocalUserName().empty());
}

}  // namespace
}  // namespace base
