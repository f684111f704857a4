#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ras/LineDriver.h"
#include "platform/ras/PhoneBookFile.h"
#include "platform/ras/tests/RasTestSupport.h"

namespace platform::ras {
namespace {

using testing::LineFixture;

std::vector<std::string> EntryNames(const char* phonebook, DWORD expected = ERROR_SUCCESS) {
  std::vector<RASENTRYNAMEA> buffer(16);
  buffer[0].dwSize = sizeof(RASENTRYNAMEA);
  DWORD cb = static_cast<DWORD>(buffer.size() * sizeof(RASENTRYNAMEA));
  DWORD count = 0;
  EXPECT_EQ(RasEnumEntriesA(nullptr, phonebook, buffer.data(), &cb, &count), expected);
  std::vector<std::string> names;
  for (DWORD i = 0; expected == ERROR_SUCCESS && i < count; ++i) {
    names.push_back(buffer[i].szEntryName);
  }
  return names;
}

TEST(PhoneBookFile, KeepsEntriesInFileOrderAndTheFirstOfRepeatedSections) {
  const PhoneBook book = ParsePhoneBook(
      "; comment\nstray=1\n[Zeta]\nPhoneNumber = 1 \n\n[alpha]\r\nDriver=x\n"
      "[ZETA]\nPhoneNumber=2\nOutcome=busy\n");
  ASSERT_EQ(book.entries.size(), 2u);
  EXPECT_EQ(book.entries[0].name, "Zeta");
  EXPECT_EQ(book.entries[1].name, "alpha");
  // The first section and the first value of a key win, as with the profile functions.
  EXPECT_EQ(book.entries[0].Value("phonenumber"), "1");
  EXPECT_EQ(book.entries[0].Find("Outcome"), std::nullopt);
  EXPECT_EQ(book.entries[1].Value("DRIVER"), "x");
  EXPECT_EQ(book.Find("ALPHA"), &book.entries[1]);
}

TEST_F(LineFixture, EnumeratesEntriesInFileOrder) {
  WritePhoneBook(Entry("Office") + Entry("Home") + Entry("backup"));
  EXPECT_EQ(EntryNames(nullptr), (std::vector<std::string>{"Office", "Home", "backup"}));
  EXPECT_EQ(EntryNames(phoneBook_.c_str()), (std::vector<std::string>{"Office", "Home", "backup"}));
}

TEST_F(LineFixture, EnumerationReportsTheSizeNeededWhenTheBufferIsTooSmall) {
  std::string text;
  for (int i = 0; i < 11; ++i)
    text += Entry("Line " + std::to_string(i));
  WritePhoneBook(text);
  RASENTRYNAMEA buffer[10]{};
  buffer[0].dwSize = sizeof(RASENTRYNAMEA);
  DWORD cb = sizeof(buffer);
  DWORD count = 0;
  EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, buffer, &cb, &count), ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(cb, 11 * sizeof(RASENTRYNAMEA));
  EXPECT_EQ(count, 11u);
  EXPECT_EQ(buffer[0].szEntryName[0], '\0');
}

TEST_F(LineFixture, EnumerationChecksTheRecordSize) {
  WritePhoneBook(Entry("Office"));
  RASENTRYNAMEA buffer[2]{};
  buffer[0].dwSize = 260;
  DWORD cb = sizeof(buffer);
  DWORD count = 0;
  EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, buffer, &cb, &count), ERROR_INVALID_SIZE);
}

TEST_F(LineFixture, AMissingPhoneBookSetByTheCallerIsAnError) {
  EntryNames(nullptr, ERROR_CANNOT_OPEN_PHONEBOOK);
  EntryNames((dir_ / "elsewhere.pbk").c_str(), ERROR_CANNOT_OPEN_PHONEBOOK);
  EXPECT_FALSE(std::filesystem::exists(phoneBook_));
}

TEST_F(LineFixture, TheDefaultPhoneBookIsCreatedOnFirstUseWithADialableEntry) {
  const auto path = dir_ / "config" / "nimbrel" / "rasphone.pbk";
  SetPhoneBookPath(path.string(), true);
  EXPECT_EQ(EntryNames(nullptr), std::vector<std::string>{"Simulated Line"});
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ((std::filesystem::status(path).permissions() & std::filesystem::perms::others_read),
            std::filesystem::perms::none);

  // A user's own edits are kept on later uses.
  std::ofstream(path, std::ios::app) << Entry("Mine");
  EXPECT_EQ(EntryNames(nullptr), (std::vector<std::string>{"Simulated Line", "Mine"}));

  PhoneBook book;
  ASSERT_EQ(LoadPhoneBook(nullptr, book), ERROR_SUCCESS);
  const auto driver = DriverForEntry(book.entries.at(0));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->Validate(book.entries[0]), ERROR_SUCCESS);
}

TEST(PhoneBookPaths, DefaultIsBesideAWritableExecutable) {
  // Test executables sit in the writable build tree, like a portable copy.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(DefaultPhoneBookPath(), (exe.parent_path() / "rasphone.pbk").string());
}

}  // namespace
}  // namespace platform::ras
