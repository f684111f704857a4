/*
 * Registers and unregisters the bus's one text, kSidUnsupportedObjectClass, in this module's
 * string table from one shared array.
 */
#include "ipc/IpcTexts.h"

#include "platform/user32/StringTable.h"

namespace ipc {
namespace {

constexpr platform::StringResource kTexts[] = {
    {kSidUnsupportedObjectClass, "对象～文本转换：不支持的类(%s)"},
};

}  // namespace

void RegisterIpcTexts() {
  platform::RegisterStrings(platform::ThisModule(), kTexts);
}

void UnregisterIpcTexts() {
  platform::UnregisterStrings(platform::ThisModule(), kTexts);
}

}  // namespace ipc
