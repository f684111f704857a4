// Owning handles for sd-bus, the D-Bus library of libsystemd (no Qt, no main loop):
// platform/ stays free of Qt, and the NetworkManager driver opens a connection of its own
// per call, on whatever thread or process asks.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace platform::ras::sdbus {

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
struct FreeText {
  void operator()(char* text) const { std::free(text); }
};

using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;
using Text = std::unique_ptr<char, FreeText>;

// A D-Bus error reply, freed with its holder.
class Error {
 public:
  Error() = default;
  ~Error() { sd_bus_error_free(&error_); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;

  sd_bus_error* get() { return &error_; }
  bool Is(const char* name) const { return sd_bus_error_has_name(&error_, name); }
  std::string Name() const { return error_.name ? error_.name : ""; }
  std::string Text() const { return error_.message ? error_.message : Name(); }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

}  // namespace platform::ras::sdbus
