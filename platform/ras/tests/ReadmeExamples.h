// The phone-book examples of the README, so that tests dial and parse what users copy.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform::ras::testing {

// The README's ```ini blocks that contain needle, in order.
inline std::vector<std::string> ReadmeIniBlocks(const std::string& needle) {
  std::ifstream file(NIMBREL_README);
  std::vector<std::string> blocks;
  std::string line, block;
  bool inside = false;
  while (std::getline(file, line)) {
    if (!inside && line == "```ini") {
      inside = true;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      if (block.find(needle) != std::string::npos)
        blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

// Block with key's line given value instead.
inline std::string WithValue(const std::string& block, const std::string& key,
                             const std::string& value) {
  std::istringstream lines(block);
  std::string line, result;
  while (std::getline(lines, line))
    result += (line.rfind(key + "=", 0) == 0 ? key + "=" + value : line) + "\n";
  return result;
}

}  // namespace platform::ras::testing
