// Explicit start-up and end of the program's units. Each folder's units install what
// they provide (settings, registrations) in their folder's StartUnits and take it back
// in EndUnits. A folder's StartUnits starts the folders below it first; its EndUnits
// ends them last. The program entry calls the top folder's pair; tests call the pair of
// the folder they test. Both are idempotent and main-thread only.
//
// Explicit calls instead of static initialisers: an object file of a static library
// that nobody references is not linked, and its initialisers would silently not run.
#pragma once

namespace base {

// Starting twice does nothing; starting after an end starts again.
class UnitOnce {
 public:
  // True when the caller should run its start-up now.
  bool Start() {
    if (started_)
      return false;
    started_ = true;
    return true;
  }
  // True when the caller should run its end now.
  bool End() {
    if (!started_)
      return false;
    started_ = false;
    return true;
  }

 private:
  bool started_ = false;
};

// Installs the program's date and time settings and registers the persistent classes
// of base/ with the class registry.
void StartUnits();
void EndUnits();

}  // namespace base
