// Arbitrary bytes as an object stream: LoadObject either builds an object or raises a
// base::Exception; whatever it builds can be written again and read back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/Exceptions.h"
#include "base/fuzz/ObjectStreamClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (base::fuzzing::RegisterFuzzClasses(), true);
  (void)registered;
  base::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  std::unique_ptr<base::TBaseObject> object;
  try {
    object = base::LoadObject(stream);
  } catch (const base::Exception&) {
    return 0;
  }
  if (object == nullptr) {
    return 0;
  }
  try {
    base::TMemoryStream copy;
    base::SaveObject(copy, object.get());
    copy.SetPosition(0);
    base::LoadObject(copy);
  } catch (const base::EWriteError&) {
    // Texts read unscrambled may be too long to scramble again.
  }
  return 0;
}
