// Takes arbitrary bytes as a caller's name and as a log file. Written with that caller, a
// session must read back as one row with its own date and duration; read as a file, every
// row must be a session and the total at most a month per row.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "agent/UsageLog.h"
#include "base/Units.h"

namespace {

// One file per process, replaced by every input.
const std::string& ScratchFile() {
  static const std::string path = [] {
    std::string pattern = "/tmp/nimbrel-usagelog-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
      std::abort();
    ::close(fd);
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  base::StartUnits();  // the program's date settings
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const agent::TSessionRow written{"2003.12.5 10:00:00", bytes, "1:2:5"};
  std::string line = agent::FormatSessionLine(written);
  if (!line.ends_with("\r\n") || line.find_first_of("\r\n") != line.size() - 2)
    std::abort();
  line.resize(line.size() - 2);
  const agent::TSessionRow read = agent::ParseSessionLine(line);
  if (read.Date != written.Date || read.Duration != written.Duration ||
      read.Caller.size() != bytes.size() || !agent::IsSessionRow(read))
    std::abort();

  std::ofstream(ScratchFile(), std::ios::binary | std::ios::trunc) << bytes;
  const auto contents = agent::ReadLog(ScratchFile());
  if (!contents)
    std::abort();
  for (const agent::TSessionRow& row : contents->Rows) {
    if (!agent::IsSessionRow(row))
      std::abort();
  }
  const std::int64_t total = agent::TotalSeconds(contents->Rows);
  if (total < 0 ||
      total > static_cast<std::int64_t>(contents->Rows.size()) * agent::kMaxSessionSeconds)
    std::abort();
  return 0;
}
