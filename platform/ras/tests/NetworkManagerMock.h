// A private D-Bus system bus with python-dbusmock's NetworkManager template on it, for the
// NetworkManager driver's tests: a dbus-daemon on a Unix socket in the test's folder (no
// network), DBUS_SYSTEM_BUS_ADDRESS pointing at it, and helpers that script the mock.
// Both children are ended by pid when the mock goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/ras/SdBus.h"
#include "platform/ras/tests/RasTestSupport.h"

extern char** environ;

namespace platform::ras::testing {

inline constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
// Debian's python3-dbusmock installs for the system's python, which may not be the first
// python3 on the PATH.
inline constexpr const char* kSystemPython = "/usr/bin/python3";

inline constexpr const char* kNmService = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmPath = "/org/freedesktop/NetworkManager";
inline constexpr const char* kNmInterface = "org.freedesktop.NetworkManager";
inline constexpr const char* kNmActiveInterface =
    "org.freedesktop.NetworkManager.Connection.Active";
inline constexpr const char* kNmDeviceInterface = "org.freedesktop.NetworkManager.Device";
inline constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";

// Why the mock cannot run here, or empty when it can.
inline std::string NetworkManagerMockMissing() {
  if (access(kDbusDaemon, X_OK) != 0)
    return std::string(kDbusDaemon) + " is not installed (package dbus-daemon)";
  if (RunToEnd({kSystemPython, "-c", "import dbusmock.templates.networkmanager"}) != 0)
    return "python-dbusmock is not installed (package python3-dbusmock)";
  return "";
}

// A child process, killed and reaped by pid when its holder goes.
class Child {
 public:
  Child() = default;
  Child(std::vector<std::string> words, posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    for (auto& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start " + words[0]);
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = 0; }
  Child& operator=(Child&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }

 private:
  pid_t pid_ = 0;
};

class NetworkManagerMock {
 public:
  // withNetworkManager false: the bus alone, as on a machine without NetworkManager.
  NetworkManagerMock(const std::filesystem::path& dir, bool withNetworkManager = true) {
    const auto config = dir / "system-bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>system</type>\n"
                             "<listen>unix:path="
                          << (dir / "system_bus_socket").string()
                          << "</listen><auth>EXTERNAL</auth>\n"
                             "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                             "<allow send_type=\"method_call\"/><allow send_type=\"signal\"/>"
                             "<allow send_type=\"method_return\"/><allow send_type=\"error\"/>"
                             "<allow receive_type=\"method_call\"/>"
                             "<allow receive_type=\"signal\"/>"
                             "<allow receive_type=\"method_return\"/>"
                             "<allow receive_type=\"error\"/></policy></busconfig>\n";
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, (dir / "dbus-daemon.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    daemon_ =
        Child({kDbusDaemon, "--nofork", "--nopidfile", "--config-file=" + config.string()}, &quiet);
    posix_spawn_file_actions_destroy(&quiet);
    const std::string address = "unix:path=" + (dir / "system_bus_socket").string();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    WaitUntil([&] { return Connect() != nullptr; }, "the private bus did not start");
    if (!withNetworkManager)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "dbusmock.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    mock_ = Child({kSystemPython, "-m", "dbusmock", "--system", "--template", "networkmanager"},
                  &actions);
    posix_spawn_file_actions_destroy(&actions);
    bus_ = Connect();
    WaitUntil(
        [&] {
          SdBusError error;
          return sd_bus_call_method(bus_.get(), kNmService, kNmPath, "org.freedesktop.DBus.Peer",
                                    "Ping", error.get(), nullptr, "") >= 0;
        },
        "the NetworkManager mock did not start");
  }

  ~NetworkManagerMock() { unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

  // A device of NetworkManager (any type serves: the driver only follows its states).
  std::string AddDevice(const std::string& name) {
    return ReadPath(
        Call(kNmPath, kMockInterface, "AddEthernetDevice", "ssi", name.c_str(), name.c_str(), 30),
        "s");
  }

  // A saved profile; returns its object path.
  std::string AddProfile(const std::string& id, const std::string& uuid,
                         const std::string& type = "gsm") {
    return ReadPath(Call("/org/freedesktop/NetworkManager/Settings",
                         "org.freedesktop.NetworkManager.Settings", "AddConnection", "a{sa{sv}}", 1,
                         "connection", 3, "id", "s", id.c_str(), "uuid", "s", uuid.c_str(), "type",
                         "s", type.c_str()));
  }

  // From now on an activation stays activating on device, as a real one does until its
  // device has dialed, instead of the template's going straight to activated; the test
  // then drives it with DeviceState and ActiveState.
  void ActivateStepwiseOn(const std::string& device) {
    const std::string code =
        "path = self.AddActiveConnection([], args[0], '/', 'Step' + str(len(objects)), 1)\n"
        "objects[path].Set('" +
        std::string(kNmActiveInterface) + "', 'Devices', dbus.Array([dbus.ObjectPath('" + device +
        "')], signature='o'))\n"
        "ret = path\n";
    Call(kNmPath, kMockInterface, "AddMethod", "sssss", kNmInterface, "ActivateConnection", "ooo",
         "o", code.c_str());
  }

  // Activates profile as nmcli would, outside the line service.
  std::string Activate(const std::string& profile) {
    return ReadPath(
        Call(kNmPath, kNmInterface, "ActivateConnection", "ooo", profile.c_str(), "/", "/"));
  }

  void Deactivate(const std::string& active) {
    Call(kNmPath, kNmInterface, "DeactivateConnection", "o", active.c_str());
  }

  std::vector<std::string> ActiveConnections() {
    SdBusError error;
    sd_bus_message* raw = nullptr;
    std::vector<std::string> paths;
    if (sd_bus_get_property(bus_.get(), kNmService, kNmPath, kNmInterface, "ActiveConnections",
                            error.get(), &raw, "ao") < 0) {
      ADD_FAILURE() << error.Text();
      return paths;
    }
    const SdBusMessage reply(raw);
    sd_bus_message_enter_container(reply.get(), 'a', "o");
    const char* path = nullptr;
    while (sd_bus_message_read_basic(reply.get(), 'o', &path) > 0)
      paths.push_back(path);
    return paths;
  }

  // The device's StateChanged as NetworkManager sends it, its State property set to match.
  void DeviceState(const std::string& device, std::uint32_t state, std::uint32_t old,
                   std::uint32_t reason) {
    Call(device.c_str(), kMockInterface, "UpdateProperties", "sa{sv}", kNmDeviceInterface, 1,
         "State", "u", state);
    Call(device.c_str(), kMockInterface, "EmitSignal", "sssav", kNmDeviceInterface, "StateChanged",
         "uuu", 3, "u", state, "u", old, "u", reason);
  }

  // The same for an active connection.
  void ActiveState(const std::string& active, std::uint32_t state, std::uint32_t reason) {
    Call(active.c_str(), kMockInterface, "UpdateProperties", "sa{sv}", kNmActiveInterface, 1,
         "State", "u", state);
    Call(active.c_str(), kMockInterface, "EmitSignal", "sssav", kNmActiveInterface, "StateChanged",
         "uu", 2, "u", state, "u", reason);
  }

 private:
  static SdBus Connect() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_system(&raw) < 0)
      return nullptr;
    SdBus bus(raw);
    return bus;
  }

  template <typename Done>
  static void WaitUntil(Done done, const char* failure) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error(failure);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  template <typename... Args>
  SdBusMessage Call(const char* path, const char* interface, const char* member, const char* types,
                    Args... args) {
    SdBusError error;
    sd_bus_message* raw = nullptr;
    if (sd_bus_call_method(bus_.get(), kNmService, path, interface, member, error.get(), &raw,
                           types, args...) < 0) {
      ADD_FAILURE() << member << ": " << error.Text();
    }
    return SdBusMessage(raw);
  }

  static std::string ReadPath(const SdBusMessage& reply, const char* type = "o") {
    const char* path = nullptr;
    if (!reply || sd_bus_message_read(reply.get(), type, &path) < 0)
      return "";
    return path;
  }

  Child daemon_;
  Child mock_;
  SdBus bus_;
};

}  // namespace platform::ras::testing
