/*
 * Implements the system functions declared in the header. Each Calc reads its arguments through
 * GetArg, calls a platform, dialog, registry or process service, and stores the outcome with the
 * SetAs call that fits its result type. Failures come back as values: -1 for an unknown drive, and
 * an empty string or false for a registry path or key that does not open. Hints share two
 * function-local statics, the installed handler and the last text, which SetHintHandler and
 * ApplicationHint reach. A hint goes to the handler when one is set, otherwise into that text.
 */
#include "exp/FuncSystem.h"

#include <malloc.h>
#include <sys/statvfs.h>
#include <time.h>

#include <algorithm>
#include <optional>

#include "base/AppPaths.h"
#include "platform/AsciiCase.h"
#include "base/Dialogs.h"
#include "base/Folders.h"
#include "base/Synchronize.h"
#include "exp/ShellProcesses.h"
#include "exp/StringTable.h"
#include "platform/Registry.h"

namespace expr {

EXP_CLASS_DEFINE(TExp_DiskFree, TN1Function)
EXP_CLASS_DEFINE(TExp_DiskSize, TN1Function)
EXP_CLASS_DEFINE(TExp_Mem, TI0Function)
EXP_CLASS_DEFINE(TExp_TickCount, TI0Function)
EXP_CLASS_DEFINE(TExp_Input, TStrFunction)
EXP_CLASS_DEFINE(TExp_Display, TStrFunction)
EXP_CLASS_DEFINE(TExp_Sure, TExp_ToBool)
EXP_CLASS_DEFINE(TExp_Hint, TStrFunction)
EXP_CLASS_DEFINE(TExp_ExpandEDS, TStrFunction)
EXP_CLASS_DEFINE(TExp_ExpressDir, TStrFunction)
EXP_CLASS_DEFINE(TExp_RegValue, TStrFunction)
EXP_CLASS_DEFINE(TExp_Exec, TP2Function)
EXP_CLASS_DEFINE(TExp_Wait, TExp_Exec)
EXP_CLASS_DEFINE(TExp_Open, TFunction)

namespace {

// Constructed on first call; SetHintHandler replaces it, and TExp_Hint tests it for emptiness on
// every call.
THintHandler& HintHandler() {
  static THintHandler handler;
  return handler;
}

std::string& HintText() {
  static std::string text;
  return text;
}

// Free and total bytes of a drive number's file system; nullopt for no such drive.
std::optional<std::pair<std::int64_t, std::int64_t>> DriveSpace(std::int32_t drive) {
  // Only drive 0 (".") and drive 3 ("/") map to paths; any other number gives nullptr and so
  // nullopt.
  const char* path = drive == 0 ? "." : drive == 3 ? "/" : nullptr;
  struct statvfs info {};
  if (!path || statvfs(path, &info) != 0)
    return std::nullopt;
  // Byte counts are block counts times the fragment size, e.g. 1000 blocks of 4096 bytes give
  // 4096000; f_bavail counts the blocks available to unprivileged users.
  auto block = static_cast<std::int64_t>(info.f_frsize);
  return std::make_pair(static_cast<std::int64_t>(info.f_bavail) * block,
                        static_cast<std::int64_t>(info.f_blocks) * block);
}

// An integer node keeps the low 32 bits as the design's 32-bit values did; a real node
// can hold the whole amount.
void StoreBytes(TExpression& node, std::int64_t bytes) {
  // Example: 5368709120 bytes in an integer node keep the low 32 bits, 1073741824; the -1 of a
  // missing drive stays -1 in either type.
  if (node.DataType() == edtInteger)
    node.SetAsInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes)));
  else
    node.SetAsReal(static_cast<long double>(bytes));
}

// The root and the key path of a registry path; a path without "HKEY_" is relative to
// HKEY_CURRENT_USER.
std::optional<std::pair<platform::RegRoot, std::string>> SplitRegistryPath(std::string_view path) {
  // rfind from position 0 tests the prefix only; a path without it is taken whole as the key path.
  if (path.rfind("HKEY_", 0) != 0)
    return std::make_pair(platform::RegRoot::CurrentUser, std::string(path));
  // Without a backslash, slash is npos, so the whole path is the root name and the key path is
  // empty.
  std::size_t slash = path.find('\\');
  std::optional<platform::RegRoot> root = platform::RegRootFromName(path.substr(0, slash));
  // An unknown root name fails the whole path, so RegValue reads "" or writes false.
  if (!root)
    return std::nullopt;
  return std::make_pair(
      *root, slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1)));
}

}  // namespace

void SetHintHandler(THintHandler handler) {
  HintHandler() = std::move(handler);
}

const std::string& ApplicationHint() {
  return HintText();
}

void TExp_DiskFree::Calc() {
  auto space = DriveSpace(GetArg(0)->AsInteger());
  StoreBytes(*this, space ? space->first : -1);
}

void TExp_DiskSize::Calc() {
  auto space = DriveSpace(GetArg(0)->AsInteger());
  StoreBytes(*this, space ? space->second : -1);
}

void TExp_Mem::Calc() {
  struct mallinfo2 info = mallinfo2();
  // fordblks is capped at INT32_MAX so the amount fits the integer result.
  SetAsInteger(static_cast<std::int32_t>(std::min<std::size_t>(info.fordblks, INT32_MAX)));
}

void TExp_TickCount::Calc() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // E.g. 5 s and 250000000 ns give 5250 ms; after the cut to 32 bits the value turns negative
  // after about 24.8 days.
  auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000 +
            static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  SetAsInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(ms)));
}

void TExp_Input::Calc() {
  TExpression* initial = GetArg(2);
  SetAsString(base::InputBox(GetArg(0)->AsString(), GetArg(1)->AsString(),
                             initial ? initial->AsString() : std::string()));
}

void TExp_Display::Calc() {
  TExpression* arg = GetArg(0);
  std::string text = arg ? arg->AsString() : std::string();
  // No box is shown for a missing or empty text; CheckSynchronize then runs only on the main
  // thread, and the result is the text in every case.
  if (!text.empty())
    base::MessageBox(text, base::GetAppName(), base::MB_OK);
  else if (base::IsMainThread())
    base::CheckSynchronize();
  SetAsString(text);
}

void TExp_Sure::Calc() {
  base::MessageBeep(base::MB_ICONQUESTION);
  // The prompt gets "?" appended; any answer other than IDOK gives false.
  int answer = base::MessageBox(GetArg(0)->AsString() + "?", LoadExpString(kSidConfirmCaption),
                                base::MB_OKCANCEL | base::MB_ICONQUESTION);
  SetAsBoolean(answer == base::IDOK);
}

void TExp_Hint::Calc() {
  std::string text = GetArg(0)->AsString();
  TExpression* position = GetArg(1);
  TExpression* maximum = GetArg(2);
  // A missing position becomes -1, and a maximum counts only when a position is also given, else 0
  // is passed.
  if (HintHandler())
    HintHandler()(text, position ? position->AsInteger() : -1,
                  position && maximum ? maximum->AsInteger() : 0);
  else
    HintText() = text;
  SetAsString(text);
}

void TExp_ExpandEDS::Calc() {
  TExpression* resolve = GetArg(1);
  // A missing P2 counts as true.
  SetAsString(base::ExpandFolderMacros(GetArg(0)->AsString(), !resolve || resolve->AsBoolean()));
}

void TExp_ExpressDir::Calc() {
  // The upper-cased name is compared exactly against FolderMacroNames, and its index picks the
  // FolderMacroValue.
  std::string name = platform::UpperAscii(GetArg(0)->AsString());
  const auto& names = base::FolderMacroNames();
  auto found = std::find(names.begin(), names.end(), name);
  SetAsString(found == names.end()
                  ? std::string()
                  : base::FolderMacroValue(static_cast<int>(found - names.begin())));
}

void TExp_RegValue::Calc() {
  auto location = SplitRegistryPath(GetArg(0)->AsString());
  std::string name = GetArg(1)->AsString();
  TExpression* value = GetArg(2);
  // Two arguments read: a path, key or value that cannot be read gives "".
  if (!value) {
    std::optional<platform::RegistryKey> key =
        location ? platform::RegistryKey::Open(location->first, location->second) : std::nullopt;
    SetAsString(key ? key->ReadString(name).value_or("") : std::string());
    return;
  }
  // Three arguments write: Open gets true as its third argument, and the result becomes a boolean,
  // false when the path, the key or the write fails.
  std::optional<platform::RegistryKey> key =
      location ? platform::RegistryKey::Open(location->first, location->second, true)
               : std::nullopt;
  SetAsBoolean(key && key->WriteValue(name, value->AsString()));
}

void TExp_Exec::Calc() {
  TExpression* show = GetArg(2);
  // A missing show argument defaults to 1.
  SetAsInteger(ShellProcesses().ShellOpen(GetArg(0)->AsString(), GetArg(1)->AsString(),
                                          show ? show->AsInteger() : 1));
}

bool TExp_Wait::CheckType() {
  // Wait's result is boolean whatever its arguments.
  SetDataType(edtBoolean);
  return true;
}

void TExp_Wait::Calc() {
  TExpression* show = GetArg(2);
  // P1 and P2 are joined with one space even when P2 is empty.
  SetAsBoolean(ShellProcesses().RunAndWait(GetArg(0)->AsString() + " " + GetArg(1)->AsString(),
                                           show ? show->AsInteger() : 1));
}

void TExp_Open::Calc() {
  SetAsInteger(ShellProcesses().ShellOpen(GetArg(0)->AsString(), "", 0));
}

}  // namespace expr
