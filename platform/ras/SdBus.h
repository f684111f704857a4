// Owning handles for sd-bus, the D-Bus library of libsystemd (no Qt, no main loop):
// platform/ stays free of Qt, and the NetworkManager driver opens a connection of its own
// per call, on whatever thread or process asks.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform::ras {

struct SdBusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct SdBusMessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SdBusSlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
struct SdBusFreeText {
  void operator()(char* text) const { std::free(text); }
};

using SdBus = std::unique_ptr<sd_bus, SdBusClose>;
using SdBusMessage = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;
using SdBusSlot = std::unique_ptr<sd_bus_slot, SdBusSlotUnref>;
using SdBusText = std::unique_ptr<char, SdBusFreeText>;

// A D-Bus error reply, freed with its holder.
class SdBusError {
 public:
  SdBusError() = default;
  ~SdBusError() { sd_bus_error_free(&error_); }
  SdBusError(const SdBusError&) = delete;
  SdBusError& operator=(const SdBusError&) = delete;

  sd_bus_error* get() { return &error_; }
  bool Is(const char* name) const { return sd_bus_error_has_name(&error_, name); }
  std::string Name() const { return error_.name ? error_.name : ""; }
  std::string Text() const { return error_.message ? error_.message : Name(); }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

}  // namespace platform::ras
