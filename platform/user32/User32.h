// The user32 stand-in: a shared library (libnimbrel_user32.so) whose exported C
// functions carry the Windows names and signatures, so that the function hooker can find
// them by name and patch them for every caller in the process. ShowWindow and
// DestroyWindow join LoadStringA and LoadStringW here.
#pragma once

#include "platform/Module.h"

#define NIMBREL_USER32_API __attribute__((visibility("default")))

// The stand-in's file name, under which the function hooker finds it among the loaded
// modules.
#define NIMBREL_USER32_MODULE "libnimbrel_user32.so"

typedef unsigned int UINT;
typedef int BOOL;
// A window: what the window system that registered itself (see WindowHost.h) hands out.
typedef struct HWND__* HWND;

// Show commands of ShowWindow.
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_SHOWNOACTIVATE = 4,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8,
  SW_RESTORE = 9,
};

extern "C" {

// Copies string `id` of `module`'s table (nullptr: the executable) into `buffer` in the
// system code page, cut to whole characters within size - 1 bytes and terminated; returns
// the bytes copied. A missing id leaves "" and returns 0; a null buffer or a size below 1
// returns 0 and writes nothing.
NIMBREL_USER32_API int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size);

// The same in UTF-16 with the size in code units, never splitting a surrogate pair. With
// size 0, `buffer` is taken as a `const char16_t**` and receives a read-only pointer to
// the text (nullptr when missing), and the result is the text's full length.
NIMBREL_USER32_API int LoadStringW(HINSTANCE module, UINT id, char16_t* buffer, int size);

// Shows, hides, minimises or restores a window through the registered window system.
// Returns nonzero when the window was visible before, 0 when it was hidden or unknown.
NIMBREL_USER32_API BOOL ShowWindow(HWND window, int command);

// Destroys a window's system window through the registered window system; nonzero
// when there was one to destroy.
NIMBREL_USER32_API BOOL DestroyWindow(HWND window);

}  // extern "C"
