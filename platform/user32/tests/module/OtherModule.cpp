// A second shared library with a table of its own, so that the tests can show that a
// module's identifiers do not collide with the executable's.
#include <string>

#include "platform/user32/StringTable.h"

namespace {

constexpr platform::StringResource kTable[] = {{1, "from the library"}, {2, "only here"}};
const platform::StringTableRegistration kRegistration(platform::ThisModule(), kTable);

}  // namespace

extern "C" __attribute__((visibility("default"))) HINSTANCE OtherModuleHandle() {
  return platform::ThisModule();
}

extern "C" __attribute__((visibility("default"))) void OtherModuleLoad(unsigned id,
                                                                       std::string* text) {
  *text = platform::LoadResString(id);
}
