// A dial fails with one of a few fixed codes, shared with Windows and with every caller
// that tells failures apart by them; the words a user's script or a dialing program
// printed are often the only real clue. A driver that has such words derives from
// DescribesDialFailures beside LineDriver. The words stay in the process that ran the
// dial, which is the one that reports the failure.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "platform/ras/LineDriver.h"
#include "platform/ras/PhoneBook.h"

namespace platform::ras {

// The words of the last failed dial of entry by its driver in this process, or empty
// when its driver keeps none.
std::string DialFailureText(const PhoneBookEntry& entry);

// The words a driver keeps, per entry name (ASCII case ignored). Bounded: a long-running
// copy that dials many entries keeps the latest few.
class DialFailureTexts {
 public:
  static constexpr std::size_t kMostEntries = 64;

  void Record(const std::string& entry, const std::string& text);
  void Forget(const std::string& entry);
  std::string Find(const std::string& entry) const;

 private:
  static std::string Key(const std::string& entry);

  mutable std::mutex mutex_;
  std::map<std::string, std::string> texts_;
};

// A driver that keeps such words derives from this beside LineDriver.
class DescribesDialFailures {
 public:
  virtual ~DescribesDialFailures() = default;
  // The words of the last failed dial of entry in this process, or empty.
  std::string DialFailureText(const std::string& entry) const { return failures_.Find(entry); }

 protected:
  // Keeps text as the words of entry's failed dial, and gives the dial's result.
  DialResult Fail(const std::string& entry, DWORD error, const std::string& text) {
    failures_.Record(entry, text);
    return {error, ""};
  }

  // Validate's answer for entry's settings: ERROR_SUCCESS, forgetting the words of its
  // last failure, when they are valid; else ERROR_CORRUPT_PHONEBOOK, keeping
  // PhoneBookProblem(entry, problem) as its words.
  DWORD CheckedEntry(const std::string& entry, bool valid, const std::string& problem) const;
  // A dial of entry whose settings are not valid: fails as Validate would.
  DialResult FailOnPhoneBook(const std::string& entry, const std::string& problem);
  // "Invalid information found in the phone book: <entry>: <problem>".
  static std::string PhoneBookProblem(const std::string& entry, const std::string& problem);

  // Validate, which is const, is asked before a dial and may fail it with no Dial to follow.
  mutable DialFailureTexts failures_;
};

}  // namespace platform::ras
