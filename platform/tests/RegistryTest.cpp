/*
 * Tests the file-backed registry, which keeps each root in a file named after the root with a .reg
 * extension, inside the directory given to SetRegistryDirectory. The fixture points that directory
 * at a fresh mkdtemp folder for each test. On teardown it clears the setting, restores the UTF-8
 * code page that one test changes, and deletes the folder. Tests open keys by backslash-separated
 * paths, write and read typed values, and then check the file text or reopen the keys, so what is
 * verified is what survives in the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/tests/FileText.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileText;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer; a null
    // result means no folder was made.
    std::string pattern = (fs::temp_directory_path() / "nimbrel-registry-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    // Every registry call in the test then reads and writes files under this folder.
    SetRegistryDirectory(directory_);
  }
  void TearDown() override {
    SetRegistryDirectory({});
    SetSystemCodePage("UTF-8");
    fs::remove_all(directory_);
  }

  // Returns the raw text of one root's store file; for example, "HKEY_CURRENT_USER" reads
  // HKEY_CURRENT_USER.reg.
  std::string FileText(const char* root) {
    return ReadFileText(directory_ / (std::string(root) + ".reg"));
  }

  fs::path directory_;
};

TEST_F(RegistryTest, RootNamesAreMatchedExactly) {
  EXPECT_EQ(RegRootFromName("HKEY_LOCAL_MACHINE"), RegRoot::LocalMachine);
  EXPECT_EQ(RegRootFromName("HKEY_DYN_DATA"), RegRoot::DynData);
  // Root names are case-sensitive, unlike key and value names.
  EXPECT_EQ(RegRootFromName("hkey_local_machine"), std::nullopt);
  EXPECT_EQ(RegRootName(RegRoot::CurrentUser), "HKEY_CURRENT_USER");
}

TEST_F(RegistryTest, OpensOnlyExistingKeysUnlessAskedToCreate) {
  EXPECT_EQ(RegistryKey::Open(RegRoot::CurrentUser, "Software\\Nimbrel"), std::nullopt);
  // Leading and trailing backslashes are ignored, and creating a nested key also creates its
  // parent, as the check on Software shows.
  EXPECT_TRUE(RegistryKey::Open(RegRoot::CurrentUser, "\\Software\\Nimbrel\\", true));
  EXPECT_TRUE(RegistryKey::Exists(RegRoot::CurrentUser, "software\\NIMBREL"));
  EXPECT_TRUE(RegistryKey::Exists(RegRoot::CurrentUser, "Software"));
  // Each root is separate: a key created under CurrentUser does not exist under LocalMachine.
  EXPECT_FALSE(RegistryKey::Exists(RegRoot::LocalMachine, "Software"));
  EXPECT_TRUE(RegistryKey::Open(RegRoot::LocalMachine, ""));  // a root always exists
}

TEST_F(RegistryTest, ValuesOfEachKindSurviveInTheFile) {
  auto key = RegistryKey::Open(RegRoot::CurrentUser, "Software\\Nimbrel", true);
  ASSERT_TRUE(key);
  const std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x10};
  // The text holds characters that carry meaning in the store's line format: a newline, '=', '%',
  // a backslash and brackets.
  EXPECT_TRUE(key->WriteValue("Title", std::string("line 1\nline=2 %41 \\ [x]")));
  // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int.
  EXPECT_TRUE(key->WriteValue("Count", std::int32_t{-2147483647 - 1}));
  EXPECT_TRUE(key->WriteValue("Blob", bytes));
  EXPECT_TRUE(key->WriteValue("", std::string()));  // the default value
  EXPECT_TRUE(key->WriteValue("a=b\\c%", std::string("odd name")));

  auto again = RegistryKey::Open(RegRoot::CurrentUser, "SOFTWARE\\nimbrel");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ReadString("title"), "line 1\nline=2 %41 \\ [x]");
  EXPECT_EQ(again->ReadInteger("Count"), -2147483647 - 1);
  EXPECT_EQ(again->ReadBinary("Blob"), bytes);
  EXPECT_EQ(again->ReadString(""), "");
  EXPECT_EQ(again->ReadString("A=B\\C%"), "odd name");
  // Names come back in their stored spelling, sorted ignoring case, and the empty default name
  // sorts first.
  EXPECT_EQ(again->ValueNames(),
            (std::vector<std::string>{"", "a=b\\c%", "Blob", "Count", "Title"}));
}

TEST_F(RegistryTest, TypedReadsRefuseOtherKinds) {
  auto key = RegistryKey::Open(RegRoot::CurrentUser, "K", true);
  ASSERT_TRUE(key->WriteValue("Number", 7));
  // ReadString refuses an integer value, while ReadValue returns a value of any kind.
  EXPECT_EQ(key->ReadString("Number"), std::nullopt);
  EXPECT_EQ(key->ReadValue("Number"), RegValue(7));
  EXPECT_EQ(key->ReadValue("Missing"), std::nullopt);
  ASSERT_TRUE(key->WriteValue("number", std::string("now text")));  // replaces, keeps the name
  EXPECT_EQ(key->ReadString("Number"), "now text");
  EXPECT_EQ(key->ValueNames(), std::vector<std::string>{"Number"});
}

TEST_F(RegistryTest, DeletingAKeyTakesItsSubKeys) {
  ASSERT_TRUE(RegistryKey::Open(RegRoot::CurrentUser, "A\\B\\C", true));
  auto a = RegistryKey::Open(RegRoot::CurrentUser, "A");
  auto b = RegistryKey::Open(RegRoot::CurrentUser, "A\\B");
  ASSERT_TRUE(b->WriteValue("x", 1));
  ASSERT_TRUE(RegistryKey::Open(RegRoot::CurrentUser, "A\\D", true));
  EXPECT_EQ(a->SubKeyNames(), (std::vector<std::string>{"B", "D"}));

  // Delete matches case-insensitively and removes the whole subtree, C included.
  EXPECT_TRUE(RegistryKey::Delete(RegRoot::CurrentUser, "a\\b"));
  EXPECT_FALSE(RegistryKey::Exists(RegRoot::CurrentUser, "A\\B\\C"));
  EXPECT_EQ(a->SubKeyNames(), std::vector<std::string>{"D"});
  // The open handle of the deleted key now fails instead of recreating it.
  EXPECT_FALSE(b->WriteValue("x", 2));
  // The deleted key's ValueNames is nullopt, not an empty list.
  EXPECT_EQ(b->ValueNames(), std::nullopt);
  // A second delete reports false, and the root itself, given by the empty path, cannot be
  // deleted.
  EXPECT_FALSE(RegistryKey::Delete(RegRoot::CurrentUser, "A\\B"));
  EXPECT_FALSE(RegistryKey::Delete(RegRoot::CurrentUser, ""));
}

TEST_F(RegistryTest, DeleteValueReportsWhetherThereWasOne) {
  auto key = RegistryKey::Open(RegRoot::CurrentUser, "K", true);
  ASSERT_TRUE(key->WriteValue("v", 1));
  // The name matches regardless of case, and the second call finds nothing to delete.
  EXPECT_TRUE(key->DeleteValue("V"));
  EXPECT_FALSE(key->DeleteValue("V"));
  EXPECT_EQ(key->ValueNames(), std::vector<std::string>{});
}

TEST_F(RegistryTest, TextsAreStoredAsUtf8WhateverTheCodePage) {
  // Names and values given in the system code page must appear in the file in UTF-8, checked here
  // as a section line followed by an s: value line.
  ASSERT_TRUE(SetSystemCodePage("GBK"));
  auto key = RegistryKey::Open(RegRoot::CurrentUser, "\xD6\xD0", true);  // 中
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->WriteValue("\xCE\xC4", std::string("\xD6\xD0\xCE\xC4")));  // 文 = 中文
  EXPECT_NE(FileText("HKEY_CURRENT_USER").find("[中]\ns:文=中文\n"), std::string::npos);

  // After switching the code page to UTF-8, the same key and value are found by their UTF-8
  // spelling.
  ASSERT_TRUE(SetSystemCodePage("UTF-8"));
  auto utf8 = RegistryKey::Open(RegRoot::CurrentUser, "中");
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->ReadString("文"), "中文");
  // A name that is not valid in the code page is refused, not stored garbled.
  EXPECT_FALSE(utf8->WriteValue("\xFF", 1));
}

TEST_F(RegistryTest, AFileItCannotReadIsNeitherUsedNorOverwritten) {
  const std::string garbage = "not a registry file\n[x]\n";
  {
    std::ofstream out(directory_ / "HKEY_CURRENT_USER.reg");
    out << garbage;
  }
  // A file without the expected format is treated as unreadable: its keys are not seen, creation
  // fails, and the file stays byte for byte as it was.
  EXPECT_FALSE(RegistryKey::Exists(RegRoot::CurrentUser, "x"));
  EXPECT_EQ(RegistryKey::Open(RegRoot::CurrentUser, "y", true), std::nullopt);
  EXPECT_EQ(FileText("HKEY_CURRENT_USER"), garbage);
}

TEST_F(RegistryTest, MalformedLinesMakeTheFileUnreadable) {
  // Each body follows a valid header line and has one fault: a value before any section, an
  // unknown type letter, a bad integer, bad binary text, an incomplete % escape, an unclosed
  // section, a section ending in a backslash, and a line without '='.
  for (const char* body : {"s:x=1\n", "[a]\nq:x=1\n", "[a]\ni:x=12z\n", "[a]\nb:x=abc\n",
                           "[a]\ns:x=%4\n", "[a\n", "[a\\]\n", "[a]\nnovalue\n"}) {
    {
      std::ofstream out(directory_ / "HKEY_USERS.reg");
      out << "NIMBREL REGISTRY 1\n" << body;
    }
    // Even the root, which otherwise always opens, fails when its file cannot be parsed.
    EXPECT_FALSE(RegistryKey::Open(RegRoot::Users, "", false)) << body;
  }
}

TEST_F(RegistryTest, AStoreItCannotCreateFailsQuietly) {
  // A regular file sits where a directory would have to be, so the store cannot be created; Open
  // returns nullopt and Exists returns false.
  const fs::path blocker = directory_ / "file";
  std::ofstream(blocker) << "x";
  SetRegistryDirectory(blocker / "registry");
  EXPECT_EQ(RegistryKey::Open(RegRoot::CurrentUser, "K", true), std::nullopt);
  EXPECT_FALSE(RegistryKey::Exists(RegRoot::CurrentUser, "K"));
}

TEST_F(RegistryTest, FilesAreOwnerOnlyAndNoTemporaryIsLeft) {
  ASSERT_TRUE(RegistryKey::Open(RegRoot::CurrentUser, "K", true));
  struct stat info {};
  ASSERT_EQ(stat((directory_ / "HKEY_CURRENT_USER.reg").c_str(), &info), 0);
  // The store file is readable and writable by the owner only, and no name containing .tmp may
  // remain in the folder after the write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  for (const auto& entry : fs::directory_iterator(directory_)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// Four threads each write ten distinct names through one handle, and all forty must be present
// afterwards, so concurrent writes must not drop each other's values.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  auto key = RegistryKey::Open(RegRoot::CurrentUser, "K", true);
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i)
        key->WriteValue("v" + std::to_string(t * 10 + i), i);
    });
  }
  for (auto& writer : writers)
    writer.join();
  EXPECT_EQ(key->ValueNames()->size(), 40u);
}

}  // namespace
}  // namespace platform
