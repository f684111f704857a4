// How declared field names appear in object streams. Names are declared in the source,
// so in UTF-8; a stream holds them in the code page of the system that wrote it, and
// the records of the base library were first written on Chinese (GBK) systems.
#pragma once

#include <string>
#include <string_view>

namespace base {

// The bytes a writer puts out for a declared name: an ASCII name as it is, any other in
// the system code page (as declared when it does not convert).
std::string StreamFieldName(std::string_view declared);

// True when a name read from a stream names the declared field: the same in any ASCII
// letter case, or, for a name with other characters, its UTF-8, system code page or
// GBK form.
bool IsStreamNameOf(std::string_view declared, std::string_view inStream);

}  // namespace base
