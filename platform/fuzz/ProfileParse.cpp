// Feeds arbitrary bytes to the profile parser: it must keep every byte, and whatever
// it parsed must survive a write of a new key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::ProfileFile profile = platform::ProfileFile::FromText(text);
  if (profile.ToText() != text)
    std::abort();

  std::vector<std::string> sections = profile.Sections();
  std::string section = sections.empty() ? "Fuzz" : sections.front();
  std::vector<std::string> keys = profile.Keys(section);
  std::string key = keys.empty() ? "Key" : keys.back();
  if (profile.Set(section, key, "value"))
    return 0;  // a name that cannot be written back
  platform::ProfileFile reread = platform::ProfileFile::FromText(profile.ToText());
  if (reread.Value(section, key) != "value")
    std::abort();
  for (const std::string& other : sections) {
    if (other == section)
      continue;
    for (const std::string& k : profile.Keys(other)) {
      if (reread.Value(other, k) != profile.Value(other, k))
        std::abort();
    }
  }
  reread.EraseSection(section);
  if (reread.Value(section, key))
    std::abort();
  return 0;
}
