/*
 * Keeps one list of line drivers for the whole process, seeded with four built-in ones, and guards
 * every lookup and registration with one mutex. Names are compared with SameName, so a lookup and
 * a later registration find the same slot.
 */
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ras/CommandDriver.h"
#include "platform/ras/LineDriver.h"
#include "platform/ras/NetworkManagerDriver.h"
#include "platform/ras/PppdDriver.h"
#include "platform/ras/SimulatedModem.h"

namespace platform::ras {

namespace {

struct DriverRegistry {
  std::mutex mutex;
  // A vector rather than a map: lookups walk it in order and return the first name that matches.
  std::vector<std::pair<std::string, std::shared_ptr<LineDriver>>> drivers{
      {kSimulatedModemDriver, std::make_shared<SimulatedModem>()},
      {kCommandDriver, std::make_shared<CommandDriver>()},
      {kPppdDriver, std::make_shared<PppdDriver>()},
      {kNetworkManagerDriver, std::make_shared<NetworkManagerDriver>()}};
};

DriverRegistry& Registry() {
  // A function-local static is built on first use, so the built-in drivers exist before any
  // lookup, even one made during static initialization elsewhere.
  static DriverRegistry instance;
  return instance;
}

}  // namespace

std::shared_ptr<LineDriver> FindLineDriver(const std::string& name) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  for (const auto& [driverName, driver] : registry.drivers) {
    if (SameName(driverName, name))
      return driver;
  }
  return nullptr;
}

std::shared_ptr<LineDriver> DriverForEntry(const PhoneBookEntry& entry) {
  // An unknown name yields null; callers must check.
  return FindLineDriver(entry.Value("Driver", kSimulatedModemDriver));
}

void RegisterLineDriver(const std::string& name, std::shared_ptr<LineDriver> driver) {
  auto& registry = Registry();
  std::lock_guard lock(registry.mutex);
  for (auto& [driverName, existing] : registry.drivers) {
    if (SameName(driverName, name)) {
      // The slot keeps its position and the name's first spelling.
      existing = std::move(driver);
      return;
    }
  }
  registry.drivers.emplace_back(name, std::move(driver));
}

}  // namespace platform::ras
