// Loaded modules (the executable and its shared libraries). As on Windows, a module is
// identified by the address it is loaded at, so a handle names the same module in every
// part of the process; string tables are registered per module by that handle.
#pragma once

#include <string>

// Kept in the global namespace so that the user32 stand-in's C functions take it as the
// Windows originals do.
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;

namespace platform {

// The module whose code or data holds `address`; nullptr when no module does.
HINSTANCE ModuleOfAddress(const void* address);

// The executable's module.
HINSTANCE MainModule();

// Full path of a module's file; "" for an unknown handle. The executable's path comes
// from /proc/self/exe, so it is absolute even when the program was started by a
// relative name.
std::string ModuleFileName(HINSTANCE module);

// Full path of the running executable; "" when /proc is not available.
std::string ExecutableFileName();

namespace {
// The module this translation unit is linked into. The marker has internal linkage,
// so each module (executable or shared library) sees the address of its own copy.
[[maybe_unused]] inline HINSTANCE ThisModule() {
  static const char marker = 0;
  return ModuleOfAddress(&marker);
}
}  // namespace

}  // namespace platform
