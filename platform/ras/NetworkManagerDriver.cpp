#include "platform/ras/NetworkManagerDriver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/ras/NetworkManagerReasons.h"
#include "platform/ras/RasErrors.h"
#include "platform/ras/SdBus.h"

namespace platform::ras {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kManagerPath = "/org/freedesktop/NetworkManager";
constexpr const char* kManagerInterface = "org.freedesktop.NetworkManager";
constexpr const char* kSettingsPath = "/org/freedesktop/NetworkManager/Settings";
constexpr const char* kSettingsInterface = "org.freedesktop.NetworkManager.Settings";
constexpr const char* kProfileInterface = "org.freedesktop.NetworkManager.Settings.Connection";
constexpr const char* kActiveInterface = "org.freedesktop.NetworkManager.Connection.Active";
constexpr const char* kDeviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

constexpr DWORD kRequestTimedOut = 638;
constexpr DWORD kErrorFromDevice = 651;

// A call NetworkManager does not answer in this time is taken as its failure; sd-bus's
// own default (25 s) would hold the line table's lock that long in IsUp and HangUp.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;
constexpr milliseconds kDefaultTimeout{90'000};
constexpr milliseconds kLongestTimeout{3600 * 1000};
// Long enough for the dialer to look whether another process hung the line up (it does
// so only in waits longer than 100 ms).
constexpr milliseconds kDialSlice{120};
constexpr milliseconds kWatchSlice{250};
// While connected, the active connection's state is read after every signal and at
// least this often, in case a signal was missed.
constexpr milliseconds kWatchLook{5'000};
// How long a dial that ended waits for the signal that says why.
constexpr milliseconds kReasonPatience{300};
// How long HangUp waits for NetworkManager to finish taking the link down.
constexpr milliseconds kHangUpPatience{3'000};

// Bounds on what the bus hands over: a profile list, an active connection list or a
// device list longer than these, or names longer than kLongestName, are cut or refused.
constexpr std::size_t kMostProfiles = 4096;
constexpr std::size_t kMostActive = 1024;
constexpr std::size_t kMostDevices = 64;
constexpr std::size_t kMostQueuedDeviceEvents = 64;
constexpr std::size_t kLongestName = 1024;
constexpr std::size_t kLongestLink = 2 * kLongestName + 64;
constexpr std::string_view kLinkHeader = "networkmanager-link 1";

const char* kInstallHint =
    "install the package network-manager and start it (systemctl start NetworkManager)";

// A failure to talk to NetworkManager, as a RAS error and words for the user.
struct Problem {
  DWORD error = ERROR_SUCCESS;
  std::string text;

  explicit operator bool() const { return error != ERROR_SUCCESS; }
};

// An error's words as one line: whatever answered on the bus may send many lines (a
// traceback), control characters or a book; the last line says most.
std::string OneLine(const std::string& text) {
  constexpr std::size_t kLongestWords = 300;
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (text.find_first_not_of(" \t\r", start) < end)
      line = text.substr(start, end - start);
    start = end + 1;
  }
  if (line.size() > kLongestWords)
    line = line.substr(0, kLongestWords) + "...";
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  }
  return line;
}

Problem FromCallError(const SdBusError& error, int result, const std::string& doing) {
  if (error.Is(SD_BUS_ERROR_SERVICE_UNKNOWN) || error.Is(SD_BUS_ERROR_NAME_HAS_NO_OWNER))
    return {ERROR_DEVICETYPE_DOES_NOT_EXIST,
            std::string("NetworkManager is not running: ") + kInstallHint};
  if (error.Is(SD_BUS_ERROR_ACCESS_DENIED) || error.Is(SD_BUS_ERROR_AUTH_FAILED) ||
      error.Is("org.freedesktop.NetworkManager.PermissionDenied")) {
    return {ERROR_ACCESS_DENIED,
            "NetworkManager refused to " + doing + " (" + OneLine(error.Text()) +
                "): run Nimbrel as root or give its user the polkit rule shown in the README"};
  }
  if (error.Is(SD_BUS_ERROR_NO_REPLY) || error.Is(SD_BUS_ERROR_TIMEOUT) || result == -ETIMEDOUT)
    return {kRequestTimedOut, "NetworkManager did not answer in time when asked to " + doing};
  const std::string why =
      error.Name().empty() ? std::string(std::strerror(-result)) : OneLine(error.Text());
  return {kErrorFromDevice, "NetworkManager could not " + doing + ": " + why};
}

// The system bus, or a problem naming what is missing.
SdBus OpenSystemBus(Problem& problem) {
  sd_bus* raw = nullptr;
  const int result = sd_bus_open_system(&raw);
  SdBus bus(raw);
  if (result < 0) {
    problem = {ERROR_DEVICETYPE_DOES_NOT_EXIST,
               std::string("no D-Bus system bus to reach NetworkManager through (") +
                   std::strerror(-result) + "): " + kInstallHint};
    return nullptr;
  }
  sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutMicroseconds);
  return bus;
}

// A string the bus handed over, refused when longer than any sound name.
bool KeepText(const char* text, std::string& into) {
  if (!text || std::strlen(text) > kLongestName)
    return false;
  into = text;
  return true;
}

// Reads an array of object paths from message (positioned at it), at most most of them.
std::vector<std::string> ReadPaths(sd_bus_message* message, std::size_t most) {
  std::vector<std::string> paths;
  if (sd_bus_message_enter_container(message, 'a', "o") <= 0)
    return paths;
  const char* path = nullptr;
  while (paths.size() < most && sd_bus_message_read_basic(message, 'o', &path) > 0) {
    std::string kept;
    if (KeepText(path, kept))
      paths.push_back(std::move(kept));
  }
  return paths;
}

std::vector<std::string> ReadPathsProperty(sd_bus* bus, const std::string& path,
                                           const char* interface, const char* name,
                                           std::size_t most) {
  SdBusError error;
  sd_bus_message* raw = nullptr;
  if (sd_bus_get_property(bus, kService, path.c_str(), interface, name, error.get(), &raw, "ao") <
      0)
    return {};
  const SdBusMessage reply(raw);
  return ReadPaths(reply.get(), most);
}

std::optional<std::uint32_t> ReadStateProperty(sd_bus* bus, const std::string& path,
                                               const char* interface) {
  SdBusError error;
  std::uint32_t state = 0;
  if (sd_bus_get_property_trivial(bus, kService, path.c_str(), interface, "State", error.get(), 'u',
                                  &state) < 0) {
    return std::nullopt;
  }
  return state;
}

std::string ReadStringProperty(sd_bus* bus, const std::string& path, const char* interface,
                               const char* name) {
  SdBusError error;
  char* raw = nullptr;
  if (sd_bus_get_property_string(bus, kService, path.c_str(), interface, name, error.get(), &raw) <
      0)
    return {};
  const SdBusText text(raw);
  std::string kept;
  KeepText(text.get(), kept);
  return kept;
}

struct Profile {
  std::string path;
  std::string id;
  std::string uuid;
};

// Reads connection.id and connection.uuid from a profile's settings (a{sa{sv}}), skipping
// everything else.
void ReadIdentity(sd_bus_message* m, Profile& profile) {
  if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") <= 0)
    return;
  while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
    const char* setting = nullptr;
    if (sd_bus_message_read_basic(m, 's', &setting) <= 0)
      return;
    if (std::strcmp(setting, "connection") != 0) {
      if (sd_bus_message_skip(m, "a{sv}") < 0)
        return;
    } else {
      if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0)
        return;
      while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(m, 's', &key) <= 0)
          return;
        std::string* into = std::strcmp(key, "id") == 0     ? &profile.id
                            : std::strcmp(key, "uuid") == 0 ? &profile.uuid
                                                            : nullptr;
        const char* value = nullptr;
        if (into && sd_bus_message_enter_container(m, 'v', "s") > 0) {
          if (sd_bus_message_read_basic(m, 's', &value) > 0)
            KeepText(value, *into);
          sd_bus_message_exit_container(m);
        } else if (sd_bus_message_skip(m, "v") < 0) {
          return;
        }
        sd_bus_message_exit_container(m);
      }
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
  }
}

// The profile whose id or uuid is name. NetworkManager's ids are compared exactly, as
// nmcli does; a uuid wins over another profile's id.
std::optional<Profile> FindProfile(sd_bus* bus, const std::string& name, Problem& problem) {
  SdBusError error;
  sd_bus_message* raw = nullptr;
  int result = sd_bus_call_method(bus, kService, kSettingsPath, kSettingsInterface,
                                  "ListConnections", error.get(), &raw, "");
  if (result < 0) {
    problem = FromCallError(error, result, "list its profiles");
    return std::nullopt;
  }
  const SdBusMessage listing(raw);
  std::optional<Profile> byId;
  for (const std::string& path : ReadPaths(listing.get(), kMostProfiles)) {
    SdBusError settingsError;
    sd_bus_message* settingsRaw = nullptr;
    if (sd_bus_call_method(bus, kService, path.c_str(), kProfileInterface, "GetSettings",
                           settingsError.get(), &settingsRaw, "") < 0) {
      continue;  // one the user may not read, or removed meanwhile
    }
    const SdBusMessage settings(settingsRaw);
    Profile profile{path, "", ""};
    ReadIdentity(settings.get(), profile);
    if (profile.uuid.empty())
      continue;
    if (profile.uuid == name)
      return profile;
    if (profile.id == name && !byId)
      byId = profile;
  }
  if (!byId) {
    problem = {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY,
               "NetworkManager has no profile with the id or uuid \"" + name +
                   "\" (nmcli connection show lists them)"};
  }
  return byId;
}

// The active connection of the profile with uuid in state wanted, or empty.
std::string FindActive(sd_bus* bus, const std::string& uuid, std::uint32_t wanted) {
  for (const std::string& path :
       ReadPathsProperty(bus, kManagerPath, kManagerInterface, "ActiveConnections", kMostActive)) {
    if (ReadStringProperty(bus, path, kActiveInterface, "Uuid") == uuid &&
        ReadStateProperty(bus, path, kActiveInterface) == wanted) {
      return path;
    }
  }
  return {};
}

void Deactivate(sd_bus* bus, const std::string& activePath) {
  SdBusError error;
  sd_bus_call_method(bus, kService, kManagerPath, kManagerInterface, "DeactivateConnection",
                     error.get(), nullptr, "o", activePath.c_str());
}

// Follows one activation through the signals NetworkManager sends: the active
// connection's StateChanged (state, reason) and its device's StateChanged (new state, old
// state, reason). The matches are made before the activation is asked for, so that no
// signal is lost; signals of other active connections and devices are ignored.
class ActivationWatch {
 public:
  // False when the bus refused the matches.
  bool Subscribe(sd_bus* bus) {
    bus_ = bus;
    sd_bus_slot* active = nullptr;
    sd_bus_slot* device = nullptr;
    sd_bus_slot* manager = nullptr;
    const bool made =
        sd_bus_match_signal(bus, &active, kService, nullptr, kActiveInterface, "StateChanged",
                            &ActivationWatch::OnActiveSignal, this) >= 0 &&
        sd_bus_match_signal(bus, &device, kService, nullptr, kDeviceInterface, "StateChanged",
                            &ActivationWatch::OnDeviceSignal, this) >= 0 &&
        sd_bus_match_signal(bus, &manager, kService, kManagerPath, kPropertiesInterface,
                            "PropertiesChanged", &ActivationWatch::OnManagerSignal, this) >= 0;
    activeSlot_.reset(active);
    deviceSlot_.reset(device);
    managerSlot_.reset(manager);
    return made;
  }

  // The active connection to follow; reads its devices and states once, since
  // NetworkManager may have moved on before the first signal (a mock goes straight to
  // activated and sends none).
  void Follow(const std::string& activePath) {
    activePath_ = activePath;
    devices_ = ReadPathsProperty(bus_, activePath_, kActiveInterface, "Devices", kMostDevices);
    for (const std::string& device : devices_) {
      if (const auto state = ReadStateProperty(bus_, device, kDeviceInterface))
        deviceState_ = std::max(deviceState_.value_or(0), *state);
    }
    Look();
  }

  // Handles the signals that arrived; false when the connection to the bus broke.
  bool Process() {
    for (;;) {
      const int result = sd_bus_process(bus_, nullptr);
      if (result < 0)
        return false;
      if (result == 0)
        break;
    }
    if (!queuedDevices_.empty()) {
      // A device NetworkManager attached after the activation was asked for.
      devices_ = ReadPathsProperty(bus_, activePath_, kActiveInterface, "Devices", kMostDevices);
      auto queued = std::move(queuedDevices_);
      queuedDevices_.clear();
      for (const auto& event : queued) {
        if (IsOurDevice(event.path))
          TakeDeviceEvent(event);
      }
    }
    return true;
  }

  // Reads the active connection's state: it may have gone without a signal reaching us.
  void Look() {
    const auto state = ReadStateProperty(bus_, activePath_, kActiveInterface);
    if (!state)
      gone_ = true;
    else
      activeState_ = *state;
  }

  bool signalled() const { return signalled_; }
  void ClearSignalled() { signalled_ = false; }

  bool Activated() const { return !gone_ && activeState_ == kNmActiveActivated; }

  // Whether the activation is over without the link: the device failed, the active
  // connection deactivated or vanished.
  bool Ended() const { return gone_ || activeState_ == kNmActiveDeactivated || deviceFailed_; }

  RASCONNSTATE Stage() const {
    if (activeState_ == kNmActiveActivated)
      return RASCS_Authenticated;
    return deviceState_ ? StageOfDeviceState(*deviceState_) : RASCS_OpenPort;
  }

  // An end seen in a property read may come before the signal that carries its reason:
  // waits a moment for that signal.
  void AwaitReason() {
    const auto deadline = Clock::now() + kReasonPatience;
    while (deviceReason_ <= 1 && activeReason_ <= 1 && Clock::now() < deadline) {
      sd_bus_wait(bus_, 20'000);
      if (!Process())
        return;
    }
  }

  // Why the activation ended: the device's reason when it gave one, else the active
  // connection's.
  ReasonMeaning Why() const {
    if (ReasonMeaning meaning = DeviceReasonMeaning(deviceReason_); meaning.error != 0)
      return meaning;
    if (ReasonMeaning meaning = ActiveReasonMeaning(activeReason_); meaning.error != 0)
      return meaning;
    return {kErrorFromDevice, "NetworkManager ended the activation without giving a reason"};
  }

 private:
  struct DeviceEvent {
    std::string path;
    std::uint32_t state;
    std::uint32_t reason;
  };

  bool IsOurDevice(const std::string& path) const {
    return std::find(devices_.begin(), devices_.end(), path) != devices_.end();
  }

  void TakeDeviceEvent(const DeviceEvent& event) {
    signalled_ = true;
    if (event.state == kNmDeviceFailed)
      deviceFailed_ = true;
    // A reason given on the way down (failed, deactivating, disconnected) is why.
    if (event.reason > 1 && (event.state > kNmDeviceActivated || event.state < kNmDevicePrepare))
      deviceReason_ = event.reason;
    if (event.state <= kNmDeviceActivated && event.state >= kNmDevicePrepare)
      deviceState_ = std::max(deviceState_.value_or(0), event.state);
  }

  static int OnActiveSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& watch = *static_cast<ActivationWatch*>(self);
    const char* path = sd_bus_message_get_path(message);
    std::uint32_t state = 0, reason = 0;
    if (!path || watch.activePath_ != path ||
        sd_bus_message_read(message, "uu", &state, &reason) < 0) {
      return 0;
    }
    watch.signalled_ = true;
    watch.activeState_ = state;
    if (reason > 1)
      watch.activeReason_ = reason;
    return 0;
  }

  static int OnDeviceSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    auto& watch = *static_cast<ActivationWatch*>(self);
    const char* path = sd_bus_message_get_path(message);
    DeviceEvent event{"", 0, 0};
    std::uint32_t old = 0;
    if (!path || watch.activePath_.empty() || !KeepText(path, event.path) ||
        sd_bus_message_read(message, "uuu", &event.state, &old, &event.reason) < 0) {
      return 0;
    }
    if (watch.IsOurDevice(event.path))
      watch.TakeDeviceEvent(event);
    else if (watch.queuedDevices_.size() < kMostQueuedDeviceEvents && watch.devices_.empty())
      watch.queuedDevices_.push_back(std::move(event));
    return 0;
  }

  // The list of active connections changed: ours may have gone without a signal of its own.
  static int OnManagerSignal(sd_bus_message*, void* self, sd_bus_error*) {
    static_cast<ActivationWatch*>(self)->signalled_ = true;
    return 0;
  }

  sd_bus* bus_ = nullptr;
  SdBusSlot activeSlot_, deviceSlot_, managerSlot_;
  std::string activePath_;
  std::vector<std::string> devices_;
  std::vector<DeviceEvent> queuedDevices_;
  std::uint32_t activeState_ = kNmActiveActivating;
  std::uint32_t activeReason_ = 0;
  std::optional<std::uint32_t> deviceState_;
  std::uint32_t deviceReason_ = 0;
  bool deviceFailed_ = false;
  bool gone_ = false;
  bool signalled_ = false;
};

struct Settings {
  std::string connection;
  milliseconds timeout = kDefaultTimeout;

  static bool Parse(const PhoneBookEntry& entry, Settings& settings, std::string& problem) {
    settings = {};
    settings.connection = entry.Value("Connection");
    if (settings.connection.empty()) {
      problem = "Connection is missing (the NetworkManager profile's id or uuid)";
      return false;
    }
    if (settings.connection.size() > kLongestName) {
      problem = "Connection is longer than " + std::to_string(kLongestName) + " bytes";
      return false;
    }
    if (const auto timeout = entry.Find("Timeout")) {
      char* end = nullptr;
      const double seconds = std::strtod(timeout->c_str(), &end);
      const bool parsed = !timeout->empty() && *end == '\0' && std::isfinite(seconds) &&
                          seconds >= 1 && seconds <= kLongestTimeout.count() / 1000;
      if (!parsed) {
        problem = "Timeout=" + *timeout + " (seconds, 1 to 3600)";
        return false;
      }
      settings.timeout = milliseconds(std::llround(seconds * 1000));
    }
    return true;
  }
};

// The dial's states in order, entered up to the one reached.
// Whether the activation a link names is still up and still its profile's: NetworkManager
// numbers active connections afresh when it restarts, so the path alone might name another
// profile's activation. Deactivating still counts: a hang-up keeps the line until it is down.
bool ActivationUp(sd_bus* bus, const NetworkManagerLink& link) {
  if (ReadStringProperty(bus, link.activePath, kActiveInterface, "Uuid") != link.uuid)
    return false;
  const auto state = ReadStateProperty(bus, link.activePath, kActiveInterface);
  return state == kNmActiveActivated || state == kNmActiveDeactivating;
}

constexpr std::array kDialStates{
    RASCS_OpenPort,        RASCS_PortOpened,          RASCS_ConnectDevice,
    RASCS_DeviceConnected, RASCS_AllDevicesConnected, RASCS_Authenticate,
    RASCS_Authenticated};

class StateWalk {
 public:
  explicit StateWalk(DialControl& control) : control_(control) {}

  // Enters every state after the last one entered up to reached; false once control
  // says the line was hung up.
  bool UpTo(RASCONNSTATE reached) {
    const auto target = std::find(kDialStates.begin(), kDialStates.end(), reached);
    if (target == kDialStates.end())
      return true;
    const auto index = static_cast<std::size_t>(target - kDialStates.begin());
    while (next_ <= index) {
      if (!control_.Enter(kDialStates[next_]))
        return false;
      ++next_;
    }
    return true;
  }

 private:
  DialControl& control_;
  std::size_t next_ = 0;
};

}  // namespace

std::string NetworkManagerLink::ToText() const {
  return std::string(kLinkHeader) + "\nactive=" + activePath + "\nuuid=" + uuid + "\n";
}

bool NetworkManagerLink::FromText(const std::string& text, NetworkManagerLink& link) {
  link = {};
  if (text.size() > kLongestLink)
    return false;
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kLinkHeader)
    return false;
  while (std::getline(lines, line)) {
    if (line.rfind("active=", 0) == 0)
      link.activePath = line.substr(7);
    else if (line.rfind("uuid=", 0) == 0)
      link.uuid = line.substr(5);
  }
  return sd_bus_object_path_is_valid(link.activePath.c_str()) && !link.uuid.empty();
}

DWORD NetworkManagerDriver::Validate(const PhoneBookEntry& entry) const {
  Settings settings;
  std::string problem;
  const bool valid = Settings::Parse(entry, settings, problem);
  return CheckedEntry(entry.name, valid, problem + ".");
}

DialResult NetworkManagerDriver::Dial(const DialRequest& request, DialControl& control) {
  const std::string& entry = request.entry.name;
  Settings settings;
  std::string invalid;
  if (!Settings::Parse(request.entry, settings, invalid)) {
    return FailOnPhoneBook(entry, invalid + ".");
  }
  failures_.Forget(entry);
  StateWalk walk(control);
  if (!walk.UpTo(RASCS_OpenPort))
    return {};

  Problem problem;
  const SdBus bus = OpenSystemBus(problem);
  if (!bus)
    return Fail(entry, problem.error, problem.text);
  const std::optional<Profile> profile = FindProfile(bus.get(), settings.connection, problem);
  if (!profile)
    return Fail(entry, problem.error, problem.text);

  // Up already (nmcli, the desktop, autoconnect): activating it again would take it down
  // and up, so the dial takes it as it stands.
  if (const std::string active = FindActive(bus.get(), profile->uuid, kNmActiveActivated);
      !active.empty()) {
    if (!walk.UpTo(RASCS_Authenticated))
      return {};
    return {ERROR_SUCCESS, NetworkManagerLink{active, profile->uuid}.ToText()};
  }

  ActivationWatch watch;
  if (!watch.Subscribe(bus.get()))
    return Fail(entry, kErrorFromDevice,
                "cannot follow NetworkManager's signals on the system bus");
  SdBusError error;
  sd_bus_message* raw = nullptr;
  const int result =
      sd_bus_call_method(bus.get(), kService, kManagerPath, kManagerInterface, "ActivateConnection",
                         error.get(), &raw, "ooo", profile->path.c_str(), "/", "/");
  const SdBusMessage reply(raw);
  const char* activeText = nullptr;
  std::string activePath;
  if (result < 0) {
    problem = FromCallError(error, result, "activate \"" + settings.connection + "\"");
    return Fail(entry, problem.error, problem.text);
  }
  if (sd_bus_message_read(reply.get(), "o", &activeText) < 0 || !KeepText(activeText, activePath))
    return Fail(entry, kErrorFromDevice,
                "NetworkManager's answer to the activation was not understood");
  const auto undo = [&] {
    Deactivate(bus.get(), activePath);
    return DialResult{};
  };
  if (!walk.UpTo(RASCS_ConnectDevice))
    return undo();

  watch.Follow(activePath);
  const auto deadline = Clock::now() + settings.timeout;
  for (;;) {
    if (!watch.Process()) {
      return Fail(entry, kErrorFromDevice,
                  "the connection to NetworkManager broke during the dial");
    }
    if (watch.signalled()) {
      watch.ClearSignalled();
      watch.Look();
    }
    if (watch.Ended()) {
      watch.AwaitReason();
      const ReasonMeaning why = watch.Why();
      return Fail(entry, why.error,
                  "NetworkManager could not activate \"" + settings.connection + "\": " + why.text);
    }
    if (!walk.UpTo(watch.Stage()))
      return undo();
    if (watch.Activated())
      return {ERROR_SUCCESS, NetworkManagerLink{activePath, profile->uuid}.ToText()};
    if (Clock::now() >= deadline) {
      undo();
      return Fail(entry, kRequestTimedOut,
                  "NetworkManager did not activate \"" + settings.connection + "\" within " +
                      std::to_string(settings.timeout.count() / 1000) + " s; it was stopped");
    }
    if (!control.Wait(kDialSlice))
      return undo();
    // A state may have been reached without a signal (or the signal was missed): read it.
    watch.Look();
  }
}

bool NetworkManagerDriver::WaitWhileUp(const std::string& link, DialControl& control) {
  NetworkManagerLink parsed;
  if (!NetworkManagerLink::FromText(link, parsed))
    return true;
  Problem problem;
  const SdBus bus = OpenSystemBus(problem);
  if (!bus)
    return true;
  ActivationWatch watch;
  if (!watch.Subscribe(bus.get()))
    return true;
  watch.Follow(parsed.activePath);
  auto nextLook = Clock::now() + kWatchLook;
  for (;;) {
    if (!watch.Process())
      return true;
    if (watch.signalled() || Clock::now() >= nextLook) {
      watch.ClearSignalled();
      watch.Look();
      nextLook = Clock::now() + kWatchLook;
    }
    if (watch.Ended() || !watch.Activated())
      return true;
    if (!control.Wait(kWatchSlice))
      return false;
  }
}

bool NetworkManagerDriver::IsUp(const std::string& link) const {
  NetworkManagerLink parsed;
  if (!NetworkManagerLink::FromText(link, parsed))
    return false;
  Problem problem;
  const SdBus bus = OpenSystemBus(problem);
  return bus && ActivationUp(bus.get(), parsed);
}

bool NetworkManagerDriver::HangUp(const std::string& link) {
  NetworkManagerLink parsed;
  if (!NetworkManagerLink::FromText(link, parsed))
    return true;
  Problem problem;
  const SdBus bus = OpenSystemBus(problem);
  if (!bus || !ActivationUp(bus.get(), parsed))
    return true;
  ActivationWatch watch;
  watch.Subscribe(bus.get());
  Deactivate(bus.get(), parsed.activePath);
  watch.Follow(parsed.activePath);
  const auto deadline = Clock::now() + kHangUpPatience;
  while (!watch.Ended() && Clock::now() < deadline) {
    sd_bus_wait(bus.get(), 100'000);
    if (!watch.Process())
      break;
    watch.Look();
  }
  return !ActivationUp(bus.get(), parsed);
}

std::string NetworkManagerDriver::FindLinkMadeElsewhere(const PhoneBookEntry& entry) const {
  Settings settings;
  std::string invalid;
  if (!Settings::Parse(entry, settings, invalid))
    return {};
  Problem problem;
  const SdBus bus = OpenSystemBus(problem);
  if (!bus)
    return {};
  const std::optional<Profile> profile = FindProfile(bus.get(), settings.connection, problem);
  if (!profile)
    return {};
  const std::string active = FindActive(bus.get(), profile->uuid, kNmActiveActivated);
  return active.empty() ? std::string() : NetworkManagerLink{active, profile->uuid}.ToText();
}

}  // namespace platform::ras
