/*
 * Tests the phone book reader and the RAS enumeration built on it. ParsePhoneBook turns INI text
 * into entries in file order with case-insensitive lookup. Its output is checked against
 * ProfileFile's reading of the same text, for scale and peak memory, and for how it counts
 * malformed lines. The LineFixture tests go through RasEnumEntriesA with a phone book written into
 * the test folder, covering buffer sizing, the record-size check, missing and oversized files, the
 * default file made on first use, and reporting a damaged file once.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ProfileFile.h"
#include "platform/ras/LineDriver.h"
#include "platform/ras/PhoneBookFile.h"
#include "platform/ras/tests/RasTestSupport.h"
#include "platform/tests/TestNames.h"

namespace platform::ras {
namespace {

using testing::LineFixture;

// Lists entry names through RasEnumEntriesA with room for 16 records and checks the return code
// against expected. Only the first record's dwSize is filled in, since
// EnumerationChecksTheRecordSize shows that is the one the call checks.
std::vector<std::string> EntryNames(const char* phonebook, DWORD expected = ERROR_SUCCESS) {
  std::vector<RASENTRYNAMEA> buffer(16);
  buffer[0].dwSize = sizeof(RASENTRYNAMEA);
  DWORD cb = static_cast<DWORD>(buffer.size() * sizeof(RASENTRYNAMEA));
  DWORD count = 0;
  EXPECT_EQ(RasEnumEntriesA(nullptr, phonebook, buffer.data(), &cb, &count), expected);
  std::vector<std::string> names;
  // The loop also tests expected, so on an expected error count is never trusted and no names come
  // back.
  for (DWORD i = 0; expected == ERROR_SUCCESS && i < count; ++i) {
    names.push_back(buffer[i].szEntryName);
  }
  return names;
}

TEST(PhoneBookFile, KeepsEntriesInFileOrderAndTheFirstOfRepeatedSections) {
  // The comment and the stray key before any section are dropped. [ZETA] repeats Zeta in another
  // case, so it adds no entry. The CR in "[alpha]\r\n" still gives the name "alpha", and " 1 " is
  // trimmed to "1".
  const PhoneBook book = ParsePhoneBook(
      "; comment\nstray=1\n[Zeta]\nPhoneNumber = 1 \n\n[alpha]\r\nDriver=x\n"
      "[ZETA]\nPhoneNumber=2\nOutcome=busy\n");
  ASSERT_EQ(book.entries.size(), 2u);
  EXPECT_EQ(book.entries[0].name, "Zeta");
  EXPECT_EQ(book.entries[1].name, "alpha");
  // The first section and the first value of a key win, as with the profile functions.
  EXPECT_EQ(book.entries[0].Value("phonenumber"), "1");
  // Outcome appears only in the repeated [ZETA] section, so its absence shows that section's keys
  // are dropped rather than merged.
  EXPECT_EQ(book.entries[0].Find("Outcome"), std::nullopt);
  EXPECT_EQ(book.entries[1].Value("DRIVER"), "x");
  // Find answers with a pointer into entries, matching the name regardless of case.
  EXPECT_EQ(book.Find("ALPHA"), &book.entries[1]);
}

// The phone book as the profile functions answer it, one question at a time: the rules
// every INI file of the program follows.
std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
AsTheProfileFunctionsReadIt(const std::string& text) {
  // Each section and key is looked up on its own through Sections, Keys and Value, so the table
  // holds exactly what those lookups return. A missing value becomes "".
  const ProfileFile profile = ProfileFile::FromText(text);
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> book;
  for (const std::string& section : profile.Sections()) {
    book.emplace_back(section, std::vector<std::pair<std::string, std::string>>{});
    for (const std::string& key : profile.Keys(section))
      book.back().second.emplace_back(key, profile.Value(section, key).value_or(""));
  }
  return book;
}

struct ProfileRuleCase {
  const char* name;
  std::string text;
  friend void PrintTo(const ProfileRuleCase& c, std::ostream* os) { *os << c.name; }
};

class PhoneBookProfileRules : public ::testing::TestWithParam<ProfileRuleCase> {};

TEST_P(PhoneBookProfileRules, ReadsWhatTheProfileFunctionsRead) {
  // Names and key/value lists must match pair for pair, so any difference in trimming, case
  // folding or handling of repeats fails the case.
  const PhoneBook book = ParsePhoneBook(GetParam().text);
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> read;
  for (const PhoneBookEntry& entry : book.entries)
    read.emplace_back(entry.name, entry.values);
  EXPECT_EQ(read, AsTheProfileFunctionsReadIt(GetParam().text));
}

// NulBytes passes an explicit length of 10, so the string keeps its embedded NULs; the const char*
// constructor would stop at the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneBookProfileRules,
    ::testing::Values(
        ProfileRuleCase{"Empty", ""}, ProfileRuleCase{"KeysBeforeAnySection", "a=1\n[S]\nb=2\n"},
        ProfileRuleCase{"RepeatedSectionHidesItsKeys", "[S]\na=1\n[x]\n[s]\na=2\nb=3\n"},
        ProfileRuleCase{"RepeatedKeyAnyCase", "[S]\nKey=1\nKEY=2\nkey = 3\n"},
        ProfileRuleCase{"BlanksAndCrLf", " [ S ] \r\n\t a \t= \t1 \r\n\r\n"},
        ProfileRuleCase{"StrayCarriageReturn", "[S]\na=1\r2\r\r\n"},
        ProfileRuleCase{"Quotes", "[S]\na=\"x\"\nb='y'\nc=\"z'\nd=\"\ne=''\n"},
        ProfileRuleCase{"Comments", ";[X]\n[S]\n ;a=1\nb=;2\n"},
        ProfileRuleCase{"TextAfterTheBracket", "[S] tail=1\na=[b]\n"},
        ProfileRuleCase{"OpenBracketEndsNoSection", "[S]\n[T\na=1\n[U=2\n"},
        ProfileRuleCase{"EmptyNames", "[]\n=1\n a =\n[ ]\nb=2\n"},
        ProfileRuleCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\na=1"},
        ProfileRuleCase{"NoLineBreakAtEnd", "[S]\na=1\n[T]"},
        ProfileRuleCase{"NonAsciiNamesKeepTheirCase",
                        "[\xC3\x84]\n\xC3\xA4=1\n[\xC3\xA4]\n\xC3\x84=2\n"},
        ProfileRuleCase{"EqualsInValue", "[S]\na==b=c\n"},
        ProfileRuleCase{"NulBytes", std::string("[S\0]\na\0=\0\n", 10)},
        // Past a few keys an entry's keys are indexed; the index must not outlive it.
        ProfileRuleCase{"ManyKeysRepeated",
                        [] {
                          std::string text = "[S]\n";
                          for (int i = 0; i < 40; ++i)
                            text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
                          // Forty keys pass the indexing threshold. KEY3 and key39 repeat keys in
                          // another case, and [T] repeats keys inside a new section. [s] repeats S
                          // after S's index exists, so its x must be dropped.
                          return text + "KEY3=again\nkey39=again\n[T]\nkey3=t\nKey3=u\n[s]\nx=1\n";
                        }()}),
    platform::testing::CaseName());

// A phone book of many entries, each with a few keys and one key twice.
std::string ManyEntries(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    // Each entry has three key lines, but phonenumber repeats PhoneNumber in another case, so each
    // entry keeps two values.
    text += "[Line " + n + "]\nDriver=simulated-modem\nPhoneNumber=" + n + "\nphonenumber=x\n";
  }
  return text;
}

TEST(PhoneBookFile, ReadsTwoHundredThousandEntries) {
  constexpr int kEntries = 200000;
  const PhoneBook book = ParsePhoneBook(ManyEntries(kEntries) + "[LINE 7]\nPhoneNumber=late\n");
  ASSERT_EQ(book.entries.size(), static_cast<std::size_t>(kEntries));
  EXPECT_EQ(book.entries.front().name, "Line 0");
  EXPECT_EQ(book.entries.back().name, "Line 199999");
  EXPECT_EQ(book.Find("line 199999"), &book.entries.back());
  EXPECT_EQ(book.Find("line 7")->Value("PHONENUMBER"), "7");
  // The last entry holds Driver and PhoneNumber only; its duplicate phonenumber=x is not kept.
  EXPECT_EQ(book.entries.back().values.size(), 2u);
}

// The most memory a phone book of that text costs to parse, from a child process's peak
// resident size, so that what this process has touched before does not count.
long ParsingPeakMiB(const std::string& text) {
  // The child reports through its exit status. 255 means no entries were parsed or the child ended
  // abnormally. Otherwise it is the growth in MiB, capped at 254, so a 300 MiB growth reads as
  // 254.
  const pid_t child = ::fork();
  if (child == 0) {
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const std::size_t entries = ParsePhoneBook(text).entries.size();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss counts KiB; the growth in MiB, capped to what an exit status holds.
    const long grown = (after.ru_maxrss - before.ru_maxrss) / 1024;
    ::_exit(entries == 0 ? 255 : static_cast<int>(std::min(grown, 254L)));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An abnormal end is folded into 255, which is above any allowance the caller sets.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST(PhoneBookFile, ParsingCostsMemoryInProportionToTheFile) {
  const std::string text = ManyEntries(400000);  // about 28 MB
  // The allowance is eight times the file size in MiB. For about 28,000,000 bytes that is
  // 224,000,000 >> 20 = 213 MiB, below the 254 cap, so a capped report still fails.
  const long allowedMiB = static_cast<long>(8 * text.size() >> 20);
  EXPECT_LE(ParsingPeakMiB(text), allowedMiB) << "file of " << (text.size() >> 20) << " MiB";
}

// oddLines counts malformed lines, firstOddLine is the 1-based number of the first (0 when there
// is none), and entries is how many survive.
struct OddLinesCase {
  const char* name;
  const char* text;
  std::size_t oddLines;
  std::size_t firstOddLine;
  std::size_t entries;
  friend void PrintTo(const OddLinesCase& c, std::ostream* os) { *os << c.name; }
};

class PhoneBookOddLines : public ::testing::TestWithParam<OddLinesCase> {};

TEST_P(PhoneBookOddLines, AreCountedAndTheFirstNamedWhileTheGoodEntriesStay) {
  const OddLinesCase& c = GetParam();
  const PhoneBook book = ParsePhoneBook(c.text);
  EXPECT_EQ(book.oddLines, c.oddLines);
  EXPECT_EQ(book.firstOddLine, c.firstOddLine);
  EXPECT_EQ(book.entries.size(), c.entries);
}

INSTANTIATE_TEST_SUITE_P(
    PhoneBookFile, PhoneBookOddLines,
    ::testing::Values(OddLinesCase{"Clean", "; note\n\n[A]\nDriver=x\n[B]\n", 0, 0, 2},
                      OddLinesCase{"RepeatedSectionIsNoFault", "[A]\nx=1\n[a]\ny=2\n", 0, 0, 1},
                      OddLinesCase{"GarbageBetweenKeys", "[A]\nx=1\nnot a key\n[B]\n\x01\x02\xff\n",
                                   2, 3, 2},
                      OddLinesCase{"KeyBeforeAnySection", "x=1\n[A]\n", 1, 1, 1},
                      OddLinesCase{"UnclosedSection", "[A]\n[B\nx=1\n", 1, 2, 1},
                      OddLinesCase{"CrLfLines", "[A]\r\nx=1\r\nbroken\r\n", 1, 3, 1}),
    platform::testing::CaseName());

TEST_F(LineFixture, ADamagedPhoneBookIsReportedOnceNamingTheFileAndLine) {
  WritePhoneBook(Entry("Office") + "garbage line\n");
  // Stderr is captured for three enumerations. Each must succeed and list Office, but only the
  // first may report the damage with the path and line, and later calls must print nothing.
  for (int call = 0; call < 3; ++call) {
    ::testing::internal::CaptureStderr();
    std::vector<RASENTRYNAMEA> names(4);
    names[0].dwSize = sizeof(RASENTRYNAMEA);
    DWORD size = static_cast<DWORD>(names.size() * sizeof(RASENTRYNAMEA)), count = 0;
    EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, names.data(), &size, &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 1u);
    const std::string told = ::testing::internal::GetCapturedStderr();
    if (call == 0) {
      EXPECT_NE(told.find(phoneBook_ + ": line 5 "), std::string::npos) << told;
    } else {
      EXPECT_EQ(told, "") << "call " << call;
    }
  }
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
  // Eleven entries with room for ten: the call fails, sets cb to the size of eleven records and
  // count to 11, and writes no name.
  EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, buffer, &cb, &count), ERROR_BUFFER_TOO_SMALL);
  EXPECT_EQ(cb, 11 * sizeof(RASENTRYNAMEA));
  EXPECT_EQ(count, 11u);
  EXPECT_EQ(buffer[0].szEntryName[0], '\0');
}

TEST_F(LineFixture, EnumerationChecksTheRecordSize) {
  WritePhoneBook(Entry("Office"));
  RASENTRYNAMEA buffer[2]{};
  // 260 is not sizeof(RASENTRYNAMEA), so the call refuses with ERROR_INVALID_SIZE.
  buffer[0].dwSize = 260;
  DWORD cb = sizeof(buffer);
  DWORD count = 0;
  EXPECT_EQ(RasEnumEntriesA(nullptr, nullptr, buffer, &cb, &count), ERROR_INVALID_SIZE);
}

TEST_F(LineFixture, AMissingPhoneBookSetByTheCallerIsAnError) {
  // No phone book was written. Both the fixture's path and an explicitly named missing path fail,
  // and neither failure creates the file.
  EntryNames(nullptr, ERROR_CANNOT_OPEN_PHONEBOOK);
  EntryNames((dir_ / "elsewhere.pbk").c_str(), ERROR_CANNOT_OPEN_PHONEBOOK);
  EXPECT_FALSE(std::filesystem::exists(phoneBook_));
}

TEST_F(LineFixture, TheDefaultPhoneBookIsCreatedOnFirstUseWithADialableEntry) {
  const auto path = dir_ / "config" / "nimbrel" / "rasphone.pbk";
  // The config folders under dir_ are not made by the test. The first enumeration must produce the
  // file with one entry, "Simulated Line", and no read permission for others.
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
  // The created entry must pass its own driver's validation, so it is dialable as created.
  const auto driver = DriverForEntry(book.entries.at(0));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->Validate(book.entries[0]), ERROR_SUCCESS);
}

TEST_F(LineFixture, APhoneBookBeyondTheSizeLimitIsNotRead) {
  // Sparse: the size alone must refuse it, before a byte is read.
  WritePhoneBook(Entry("Office"));
  // One byte over kMaxPhoneBookBytes fails with ERROR_CANNOT_LOAD_PHONEBOOK. At exactly the limit
  // the file reads again, so the limit is inclusive.
  std::filesystem::resize_file(phoneBook_, kMaxPhoneBookBytes + 1);
  EntryNames(nullptr, ERROR_CANNOT_LOAD_PHONEBOOK);
  std::filesystem::resize_file(phoneBook_, kMaxPhoneBookBytes);
  EXPECT_EQ(EntryNames(nullptr), std::vector<std::string>{"Office"});
}

TEST(PhoneBookPaths, DefaultIsBesideAWritableExecutable) {
  // Test executables sit in the writable build tree, like a portable copy.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  // The executable's real path comes from /proc/self/exe, and the default phone book sits in the
  // same folder.
  EXPECT_EQ(DefaultPhoneBookPath(), (exe.parent_path() / "rasphone.pbk").string());
}

}  // namespace
}  // namespace platform::ras
