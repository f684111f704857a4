/*
 * Identifies loaded modules by the load base dladdr reports, which serves as the HINSTANCE, and
 * finds their file paths. The executable's handle comes from the address of its program headers in
 * the auxiliary vector, and its path from /proc/self/exe instead of the name dladdr gives.
 */
#include "platform/Module.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace platform {

// nullptr for a null address, an address in no loaded object, or an object without a reported
// base.
HINSTANCE ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
    return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

HINSTANCE MainModule() {
  // The kernel tells every process where the executable's program headers were mapped.
  static const HINSTANCE main_module =
      ModuleOfAddress(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
  return main_module;
}

std::string ExecutableFileName() {
  // readlink does not terminate the string, and a result that fills the whole buffer may be cut
  // short, so the buffer doubles until the result fits: with PATH_MAX 4096, a length of 4096
  // retries with 8192.
  std::string path(PATH_MAX, '\0');
  while (true) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0)
      return {};
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string ModuleFileName(HINSTANCE module) {
  if (module == nullptr)
    return {};
  if (module == MainModule())
    return ExecutableFileName();
  Dl_info info{};
  // Requiring dli_fbase to equal module accepts only load bases, not arbitrary addresses inside a
  // module.
  if (dladdr(module, &info) == 0 || info.dli_fbase != module || info.dli_fname == nullptr)
    return {};
  // realpath allocates its result, which the unique_ptr frees; when it fails the unresolved name
  // is returned.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : std::string(info.dli_fname);
}

}  // namespace platform
