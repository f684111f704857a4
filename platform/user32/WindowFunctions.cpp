#include <atomic>

#include "platform/user32/WindowHost.h"

namespace platform {

namespace {
std::atomic<WindowHost*> windowHost{nullptr};
}

void SetWindowHost(WindowHost* host) {
  windowHost.store(host);
}

WindowHost* GetWindowHost() {
  return windowHost.load();
}

}  // namespace platform

extern "C" {

// noinline keeps every call on the exported entry, where the hooker patches it.
__attribute__((noinline)) BOOL ShowWindow(HWND window, int command) {
  platform::WindowHost* host = platform::GetWindowHost();
  return host != nullptr && window != nullptr && host->Show(window, command) ? 1 : 0;
}

__attribute__((noinline)) BOOL DestroyWindow(HWND window) {
  platform::WindowHost* host = platform::GetWindowHost();
  return host != nullptr && window != nullptr && host->Destroy(window) ? 1 : 0;
}

}  // extern "C"
