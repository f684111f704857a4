/*
 * Implements interception by byte patching: each TFuncHookInfo saves the target's first five
 * bytes, builds a relay near the target on x86-64 and precomputes an E9 jump to it; Hook and
 * Unhook swap those two byte sets in with WriteCode. TFuncHooker keeps named entries in
 * registration order, found ignoring case, and UnhookedScope lifts one interception around a call
 * of the real function. Nothing is patched off the main thread.
 */
#include "platform/OrvApiHook.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

bool OnMainThread() {
  // On Linux the main thread's thread id equals the process id.
  return ::syscall(SYS_gettid) == ::getpid();
}

bool SameName(std::string_view a, std::string_view b) {
  // Sizes are compared first so strncasecmp compares exactly that many bytes of views that need
  // not be terminated.
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

#if defined(__x86_64__)
// jmp qword ptr [rip + 0], followed by the 64-bit address it reads.
std::unique_ptr<NearCodePage> MakeRelay(const void* jumpEnd, void* replacement) {
  // Displacement bytes 2..5 stay zero, so the jump reads its destination from bytes 6..13, right
  // after itself.
  std::array<std::uint8_t, 14> code{0xFF, 0x25, 0, 0, 0, 0};
  const auto address = reinterpret_cast<std::uint64_t>(replacement);
  std::memcpy(code.data() + 6, &address, sizeof address);
  // jumpEnd is passed so the page lands within reach of a 32-bit displacement from the patch.
  return NearCodePage::Allocate(jumpEnd, code);
}
#endif

}  // namespace

TFuncHookInfo::TFuncHookInfo(void* target, void* replacement)
    : target_(target), replacement_(replacement) {
  if (target_ == nullptr || replacement_ == nullptr)
    return;
  // The original bytes are read before anything is written, so Unhook can restore the entry.
  ReadCode(target_, savedBytes_);
#if defined(__x86_64__)
  const auto jumpEnd = static_cast<const std::uint8_t*>(target_) + kPatchSize;
  relay_ = MakeRelay(jumpEnd, replacement_);
  if (relay_ == nullptr)
    return;
  // Relative to the end of the 5-byte jump: target 0x1000, relay 0x5000 gives 0x5000 - 0x1005 =
  // 0x3FFB.
  const auto displacement =
      static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(relay_->Address()) -
                                reinterpret_cast<std::intptr_t>(jumpEnd));
  patchBytes_[0] = 0xE9;
  std::memcpy(patchBytes_.data() + 1, &displacement, sizeof displacement);
#endif
}

TFuncHookInfo::~TFuncHookInfo() {
  // Still hooked means the target still jumps to the relay, so the relay is abandoned rather than
  // freed.
  if (hooked_ && relay_)
    relay_->Abandon();
}

void TFuncHookInfo::Hook() {
  // A null relay covers unsupported architectures and a failed allocation, so all-zero patch bytes
  // are never written.
  if (hooked_ || relay_ == nullptr || !OnMainThread())
    return;
  if (WriteCode(target_, patchBytes_))
    hooked_ = true;
}

void TFuncHookInfo::Unhook() {
  if (!hooked_ || !OnMainThread())
    return;
  // hooked_ clears only on a successful write, so a failed restore keeps the relay alive through
  // the destructor.
  if (WriteCode(target_, savedBytes_))
    hooked_ = false;
}

TFuncHooker::~TFuncHooker() {
  UnhookAll();
}

TFuncHookInfo* TFuncHooker::HookFunc(std::string_view functionName, const std::string& moduleName,
                                     void* replacement) {
  // RTLD_NOLOAD only finds a module that is loaded already; it takes a reference that
  // has to be given back.
  void* module = ::dlopen(moduleName.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr)
    return nullptr;
  // dlsym needs a terminated string, hence the copy; the reference from dlopen is returned right
  // after the lookup.
  void* target = ::dlsym(module, std::string(functionName).c_str());
  ::dlclose(module);
  if (target == nullptr)
    return nullptr;
  return HookAddress(functionName, target, replacement);
}

TFuncHookInfo* TFuncHooker::HookAddress(std::string_view name, void* target, void* replacement) {
  // The first registration under a name wins; later calls get it back unchanged.
  if (TFuncHookInfo* registered = FindHook(name))
    return registered;
  auto info = std::make_unique<TFuncHookInfo>(target, replacement);
  info->Hook();
  hooks_.push_back({std::string(name), std::move(info)});
  return hooks_.back().info.get();
}

std::vector<TFuncHooker::Entry>::const_iterator TFuncHooker::Find(std::string_view name) const {
  return std::find_if(hooks_.begin(), hooks_.end(),
                      [name](const Entry& entry) { return SameName(entry.name, name); });
}

TFuncHookInfo* TFuncHooker::FindHook(std::string_view name) const {
  auto found = Find(name);
  return found == hooks_.end() ? nullptr : found->info.get();
}

void TFuncHooker::UnhookFunc(std::string_view name) {
  auto found = Find(name);
  if (found == hooks_.end())
    return;
  // The entry leaves the registry before its patch is removed; if Unhook fails, info is destroyed
  // still hooked and its relay stays.
  std::unique_ptr<TFuncHookInfo> info = std::move(hooks_[found - hooks_.begin()].info);
  hooks_.erase(found);
  info->Unhook();
}

void TFuncHooker::UnhookAll() {
  while (!hooks_.empty())
    UnhookFunc(std::string(hooks_.back().name));
}

TFuncHooker::UnhookedScope::UnhookedScope(TFuncHooker& hooker, std::string_view name)
    : hooker_(hooker), name_(name) {
  TFuncHookInfo* info = hooker_.FindHook(name_);
  // Not in place (not registered, a failed patch, or an enclosing scope has it out):
  // the function is reached as it is.
  if (info == nullptr || !info->Hooked())
    return;
  if (!OnMainThread())
    throw EHookError("The real " + name_ + " can be reached from the main thread only");
  info->Unhook();
  if (info->Hooked())
    throw EHookError("The interception of " + name_ + " could not be taken out");
  // Set only when this scope took the patch out, so a nested scope for the same name leaves
  // restoring to the outer one.
  rehook_ = true;
}

TFuncHooker::UnhookedScope::~UnhookedScope() {
  if (!rehook_)
    return;
  // Looked up again: the work may have removed the interception meanwhile.
  if (TFuncHookInfo* info = hooker_.FindHook(name_))
    info->Hook();
}

TFuncHooker& FuncHooker() {
  static TFuncHooker hooker;
  return hooker;
}

}  // namespace platform
