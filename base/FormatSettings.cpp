#include "base/FormatSettings.h"

namespace base {

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

}  // namespace base
