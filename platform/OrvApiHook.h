// The function hooker: redirects every call of a function of a loaded module to a
// replacement, by writing a 5-byte near jump over the function's entry. Import tables
// are not touched, so calls from every module, and calls inside the function's own
// module, are redirected alike.
//
// On x86-64 a 32-bit displacement cannot reach every replacement, so the jump lands on a
// relay, a 14-byte absolute jump to the replacement placed within 2 GiB of the target.
// On other architectures patching is not supported: Hook leaves Hooked false and callers
// keep reaching the real function.
//
// Patching is done on the main thread only (the thread that runs main()). A thread that
// enters a function while its five bytes are being written is not protected, so the
// interceptions are meant for functions the main thread calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CodeMemory.h"

namespace platform {

// Raised by CallUnhooked when the real function cannot be reached safely.
class EHookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The code address of a function, as the hooker takes it.
template <class Result, class... Params>
void* CodeAddress(Result (*function)(Params...)) {
  return reinterpret_cast<void*>(function);
}

constexpr std::size_t kPatchSize = 5;
using TPatch = std::array<std::uint8_t, kPatchSize>;

// One interception. Reads the target's first five bytes when created.
class TFuncHookInfo {
 public:
  TFuncHookInfo(void* target, void* replacement);
  // Frees the relay, unless the patch could not be taken out: then the relay stays, so
  // that calls of the target still land somewhere.
  ~TFuncHookInfo();
  TFuncHookInfo(const TFuncHookInfo&) = delete;
  TFuncHookInfo& operator=(const TFuncHookInfo&) = delete;

  void* Target() const { return target_; }
  void* Replacement() const { return replacement_; }
  // Where the jump goes: the relay on x86-64; nullptr where patching is not supported.
  void* Relay() const { return relay_ ? relay_->Address() : nullptr; }
  const TPatch& SavedBytes() const { return savedBytes_; }
  // 0xE9 and the little-endian displacement from the end of the jump to the relay.
  const TPatch& PatchBytes() const { return patchBytes_; }
  bool Hooked() const { return hooked_; }

  // Writes PatchBytes over the target; Hooked tells whether it is in place. Does nothing
  // when already hooked, off the main thread, or where patching is not supported.
  void Hook();
  // Writes SavedBytes back; does nothing when not hooked or off the main thread.
  void Unhook();

 private:
  void* target_;
  void* replacement_;
  std::unique_ptr<NearCodePage> relay_;
  TPatch savedBytes_{};
  TPatch patchBytes_{};
  bool hooked_ = false;
};

class TFuncHooker {
 public:
  TFuncHooker() = default;
  // Removes every interception, the last registered first.
  virtual ~TFuncHooker();
  TFuncHooker(const TFuncHooker&) = delete;
  TFuncHooker& operator=(const TFuncHooker&) = delete;

  // Creates a hooker and lets it install its interceptions (InitHooks runs once the
  // object is complete, so a subclass's override is the one called).
  template <class Hooker = TFuncHooker>
  static std::unique_ptr<Hooker> Create() {
    auto hooker = std::make_unique<Hooker>();
    hooker->InitHooks();
    return hooker;
  }

  // Intercepts `functionName` of a module that is already loaded (looked up by its file
  // or soname; never loaded by this call). nullptr when the module is not loaded or does
  // not export the function.
  TFuncHookInfo* HookFunc(std::string_view functionName, const std::string& moduleName,
                          void* replacement);

  // Intercepts `target` under `name`. A name already registered (compared ignoring case)
  // returns the interception there and writes nothing, whatever the address. A patch that
  // could not be written is registered all the same, with Hooked false.
  TFuncHookInfo* HookAddress(std::string_view name, void* target, void* replacement);

  // The interception registered under `name` ignoring case; nullptr when none is.
  TFuncHookInfo* FindHook(std::string_view name) const;

  // Takes the interception out and forgets it; an unknown name does nothing.
  void UnhookFunc(std::string_view name);

  // UnhookFunc for every name, from the last registered to the first, so that
  // interceptions stacked on one entry come off in the order that restores it.
  void UnhookAll();

  // Runs `work` (which calls the real function and whatever the replacement does around
  // it) with the interception under `name` taken out, and puts it back afterwards, also
  // when `work` raises. Calls of the function from inside `work` reach the real function.
  // Without an interception in place, `work` just runs. Raises EHookError when the patch
  // cannot be taken out (off the main thread, or a failed write), since the real
  // function would then call the replacement again.
  template <class Work>
  decltype(auto) CallUnhooked(std::string_view name, Work&& work) {
    UnhookedScope scope(*this, name);
    return std::forward<Work>(work)();
  }

 protected:
  // Where a subclass installs its interceptions; see Create.
  virtual void InitHooks() {}

 private:
  class UnhookedScope {
   public:
    UnhookedScope(TFuncHooker& hooker, std::string_view name);
    ~UnhookedScope();
    UnhookedScope(const UnhookedScope&) = delete;
    UnhookedScope& operator=(const UnhookedScope&) = delete;

   private:
    TFuncHooker& hooker_;
    std::string name_;
    bool rehook_ = false;
  };

  struct Entry {
    std::string name;
    std::unique_ptr<TFuncHookInfo> info;
  };
  std::vector<Entry>::const_iterator Find(std::string_view name) const;

  std::vector<Entry> hooks_;
};

// The process-wide hooker, created on first use and destroyed at program end, which
// takes every interception still in place out.
TFuncHooker& FuncHooker();

}  // namespace platform
