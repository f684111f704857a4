// The notification bus's texts in the program's string table, so that a language file
// can translate them.
#pragma once

namespace ipc {

// "对象～文本转换：不支持的类(%s)": object-to-text conversion, class not supported; %s is
// the class name.
inline constexpr unsigned kSidUnsupportedObjectClass = 65100;

// Registers the texts in this module's string table (idempotent); StartUnits calls it.
void RegisterIpcTexts();
void UnregisterIpcTexts();

}  // namespace ipc
