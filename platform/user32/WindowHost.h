// The window system behind ShowWindow and DestroyWindow. The stand-in itself knows no
// windows: the GUI layer registers how a window handle is shown and destroyed, and every
// show and destroy of a form goes through the two exported functions, so that an
// interception of them sees every form.
#pragma once

#include "platform/user32/User32.h"

namespace platform {

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Carries out a show command (SW_*) on the window; returns whether it was visible
  // before. False for a handle the host does not know.
  virtual bool Show(HWND window, int command) = 0;
  // Destroys the window's system window; false for a handle the host does not know.
  virtual bool Destroy(HWND window) = 0;
};

// Makes `host` the window system (nullptr: none, and both functions return 0). The host
// must outlive its registration. Main thread only, as windows are.
NIMBREL_USER32_API void SetWindowHost(WindowHost* host);
NIMBREL_USER32_API WindowHost* GetWindowHost();

}  // namespace platform
