// The user32 stand-in: a shared library (libnimbrel_user32.so) whose exported C
// functions carry the Windows names and signatures, so that the function hooker can find
// them by name and patch them for every caller in the process. ShowWindow and
// DestroyWindow join LoadStringA and LoadStringW here.
#pragma once

#include "platform/Module.h"

#define NIMBREL_USER32_API __attribute__((visibility("default")))

typedef unsigned int UINT;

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

}  // extern "C"
