/*
 * Keeps the words of failed dials per entry name under a mutex. A driver that derives from
 * DescribesDialFailures records them when validating or dialing and forgets them on success;
 * DialFailureText finds them again through the entry's driver.
 */
#include "platform/ras/DialFailureText.h"

#include "platform/AsciiCase.h"
#include "platform/ras/LineDriver.h"
#include "platform/ras/RasErrors.h"

namespace platform::ras {

std::string DialFailureText(const PhoneBookEntry& entry) {
  const auto driver = DriverForEntry(entry);
  // A driver that does not also derive from DescribesDialFailures keeps no words and gives empty
  // text.
  const auto* describes = dynamic_cast<const DescribesDialFailures*>(driver.get());
  return describes ? describes->DialFailureText(entry.name) : "";
}

std::string DialFailureTexts::Key(const std::string& entry) {
  // Names differing only in ASCII case share one record.
  return LowerAscii(entry);
}

void DialFailureTexts::Record(const std::string& entry, const std::string& text) {
  std::lock_guard lock(mutex_);
  // At the bound, a new name first drops the record whose lowercased name sorts first; replacing a
  // known name drops nothing.
  if (texts_.size() >= kMostEntries && texts_.count(Key(entry)) == 0)
    texts_.erase(texts_.begin());
  texts_[Key(entry)] = text;
}

void DialFailureTexts::Forget(const std::string& entry) {
  std::lock_guard lock(mutex_);
  texts_.erase(Key(entry));
}

std::string DialFailureTexts::Find(const std::string& entry) const {
  std::lock_guard lock(mutex_);
  const auto it = texts_.find(Key(entry));
  return it == texts_.end() ? "" : it->second;
}

DWORD DescribesDialFailures::CheckedEntry(const std::string& entry, bool valid,
                                          const std::string& problem) const {
  if (valid) {
    failures_.Forget(entry);
    return ERROR_SUCCESS;
  }
  failures_.Record(entry, PhoneBookProblem(entry, problem));
  return ERROR_CORRUPT_PHONEBOOK;
}

DialResult DescribesDialFailures::FailOnPhoneBook(const std::string& entry,
                                                  const std::string& problem) {
  // Gives the same words that Validate keeps for the same problem.
  return Fail(entry, ERROR_CORRUPT_PHONEBOOK, PhoneBookProblem(entry, problem));
}

std::string DescribesDialFailures::PhoneBookProblem(const std::string& entry,
                                                    const std::string& problem) {
  return "Invalid information found in the phone book: " + entry + ": " + problem;
}

}  // namespace platform::ras
