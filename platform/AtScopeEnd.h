// Runs an action when a scope ends, also when an exception leaves it: for counters and
// marks that must be put back whatever a call in between does.
#pragma once

#include <utility>

namespace platform {

template <typename Action>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
  ~AtScopeEnd() { action_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  Action action_;
};

}  // namespace platform
