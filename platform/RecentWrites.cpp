/*
 * Keeps recent write ids per computer in a list ordered from most to least recently heard, with
 * index_ mapping each key to its list node for direct lookup.
 */
#include "platform/RecentWrites.h"

#include <algorithm>

#include "platform/MailSlotEnvelope.h"

namespace platform {

bool RecentWrites::FirstSight(std::string_view computer, std::uint64_t writeId) {
  std::string key = SlotNameKey(computer);
  auto found = index_.find(key);
  if (found == index_.end()) {
    if (order_.size() == kComputers) {
      index_.erase(order_.back().computer);
      order_.pop_back();
    }
    order_.push_front(History{key, {}, 0});
    found = index_.emplace(std::move(key), order_.begin()).first;
  } else {
    // splice moves the node to the front without invalidating it, so the iterator held in index_
    // stays valid.
    order_.splice(order_.begin(), order_, found->second);
  }
  History& history = *found->second;
  if (std::find(history.ids.begin(), history.ids.end(), writeId) != history.ids.end())
    return false;
  if (history.ids.size() < kIdsPerComputer) {
    history.ids.push_back(writeId);
  } else {
    history.ids[history.next] = writeId;
    history.next = (history.next + 1) % kIdsPerComputer;
  }
  return true;
}

}  // namespace platform
