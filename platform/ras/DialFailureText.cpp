#include "platform/ras/DialFailureText.h"

#include "platform/AsciiCase.h"
#include "platform/ras/LineDriver.h"

namespace platform::ras {

std::string DialFailureText(const PhoneBookEntry& entry) {
  const auto driver = DriverForEntry(entry);
  const auto* describes = dynamic_cast<const DescribesDialFailures*>(driver.get());
  return describes ? describes->DialFailureText(entry.name) : "";
}

std::string DialFailureTexts::Key(const std::string& entry) {
  return LowerAscii(entry);
}

void DialFailureTexts::Record(const std::string& entry, const std::string& text) {
  std::lock_guard lock(mutex_);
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

}  // namespace platform::ras
