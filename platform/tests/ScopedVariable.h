// Test support: an environment variable set (or unset) for one test and given back its
// value when the test ends, also when it fails half-way, so no later test of the process
// inherits it. The C library reads TZ again after each change, so a time zone set here
// takes effect at once and goes with the object.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace platform::testing {

class ScopedVariable {
 public:
  // value nullopt unsets the variable.
  ScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str()))
      old_ = old;
    if (value)
      ::setenv(name_.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
    ::tzset();
  }
  ~ScopedVariable() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
    ::tzset();
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace platform::testing
