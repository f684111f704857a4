/*
 * Checks a pppd phone-book entry's keys and turns them, with one dial's number, user name and
 * password flag, into pppd's argument vector. Parse fills PppdSettings from the defaults and the
 * entry, and stops at the first bad key, leaving that key and its expected form in problem.
 * PppdArguments then builds either a "call" command for a Peer entry or a device command whose
 * connect option runs chat through the shell. PppdLinkName and ShellQuote give the entry name and
 * chat's words forms pppd and /bin/sh take as single words.
 */
#include "platform/ras/PppdCommand.h"

#include <charconv>
#include <sstream>

#include "platform/ras/ChatScript.h"

namespace platform::ras {

namespace {

// More would be a mistake, and every word reaches a setuid program.
constexpr std::size_t kMaxOptionWords = 64;
// Limits the raw Options text before it is split, so an oversized value is refused without being
// tokenised.
constexpr std::size_t kMaxOptionsLength = 1024;
constexpr std::size_t kMaxPathLength = 1024;

// The name is the word after pppd's "call", which reads /etc/ppp/peers/NAME: a leading '-' would
// read as an option, and '/' or ".." would reach outside that directory.
bool IsSafePeerName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && name.front() != '-' && name.front() != '.' &&
         name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
         name.find_first_of(" \t\r\n") == std::string::npos;
}

// Only the form is checked; whether the program exists shows when it is started.
bool IsProgramPath(const std::string& path) {
  return !path.empty() && path.front() == '/' && path.size() <= kMaxPathLength;
}

}  // namespace

bool PppdSettings::Parse(const PhoneBookEntry& entry, PppdSettings& settings,
                         std::string& problem) {
  // Resetting first makes each member's default the fallback below, e.g. an entry without Pppd
  // keeps /usr/sbin/pppd, and nothing from an earlier parse survives.
  settings = {};
  settings.pppd = entry.Value("Pppd", settings.pppd);
  settings.chat = entry.Value("Chat", settings.chat);
  if (!IsProgramPath(settings.pppd)) {
    problem = "Pppd=" + settings.pppd + " (an absolute path)";
    return false;
  }
  if (!IsProgramPath(settings.chat)) {
    problem = "Chat=" + settings.chat + " (an absolute path)";
    return false;
  }
  settings.device = entry.Value("Device");
  settings.peer = entry.Value("Peer");
  // Exactly one must be set: both empty and both set fail alike.
  if (settings.device.empty() == settings.peer.empty()) {
    problem = "Device or Peer (one of them)";
    return false;
  }
  if (!settings.peer.empty() && !IsSafePeerName(settings.peer)) {
    problem = "Peer=" + settings.peer + " (a file name in /etc/ppp/peers)";
    return false;
  }
  if (!settings.device.empty() && (!IsProgramPath(settings.device) ||
                                   settings.device.find_first_of(" \t") != std::string::npos)) {
    problem = "Device=" + settings.device + " (an absolute path such as /dev/ttyUSB0)";
    return false;
  }
  if (const auto speed = entry.Find("Speed")) {
    const auto [end, error] =
        std::from_chars(speed->data(), speed->data() + speed->size(), settings.speed);
    // from_chars takes no sign or blanks, and the end check refuses trailing text, so "9600bps"
    // stops at 'b' and fails.
    if (error != std::errc() || end != speed->data() + speed->size() || settings.speed == 0 ||
        settings.speed > 4000000) {
      problem = "Speed=" + *speed + " (bits per second)";
      return false;
    }
  }
  settings.phoneNumber = entry.Value("PhoneNumber");
  if (!settings.phoneNumber.empty() && !IsDialString(settings.phoneNumber)) {
    problem = "PhoneNumber=" + settings.phoneNumber + " (digits and Hayes dial characters)";
    return false;
  }
  settings.initString = entry.Value("InitString", settings.initString);
  if (!IsChatSendString(settings.initString)) {
    problem = "InitString=" + settings.initString + " (a Hayes command without ' or \\)";
    return false;
  }
  if (const auto timeout = entry.Find("DialTimeout")) {
    unsigned seconds = 0;
    const auto [end, error] =
        std::from_chars(timeout->data(), timeout->data() + timeout->size(), seconds);
    if (error != std::errc() || end != timeout->data() + timeout->size() || seconds == 0 ||
        seconds > 600) {
      problem = "DialTimeout=" + *timeout + " (1 to 600 seconds)";
      return false;
    }
    settings.dialTimeout = std::chrono::seconds(seconds);
  }
  const std::string options = entry.Value("Options");
  if (options.size() > kMaxOptionsLength) {
    problem = "Options (at most " + std::to_string(kMaxOptionsLength) + " characters)";
    return false;
  }
  // Splitting by >> skips runs of whitespace, so "debug  mtu 1400" gives three words and no empty
  // ones.
  std::istringstream words(options);
  for (std::string word; words >> word;)
    settings.options.push_back(word);
  if (settings.options.size() > kMaxOptionWords) {
    problem = "Options (at most " + std::to_string(kMaxOptionWords) + " words)";
    return false;
  }
  return true;
}

std::string PppdLinkName(const std::string& entryName) {
  std::string name;
  // Cut to 32 characters before mapping; "My ISP #1" becomes "My_ISP__1".
  for (char c : entryName.substr(0, 32)) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  return name;
}

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  // A quote inside becomes '\'' (close, escaped quote, reopen), so "it's" turns into 'it'\''s'.
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::vector<std::string> PppdArguments(const PppdSettings& settings, const PppdInvocation& call) {
  const std::string name = PppdLinkName(call.entryName);
  std::vector<std::string> args{settings.pppd};
  if (settings.UsesPeerFile()) {
    // nodetach keeps pppd in the foreground, so the spawned process is the link and can be watched
    // and ended by its id.
    args.insert(args.end(), {"call", settings.peer, "nodetach", "ipparam", "nimbrel:" + name});
  } else {
    std::string connect;
    // connect is one argument that the shell splits again, hence each chat word is quoted and
    // joined by a space.
    for (const auto& word : ChatArguments(settings.chat, call.chatScriptPath, call.phoneNumber))
      connect += (connect.empty() ? "" : " ") + ShellQuote(word);
    args.insert(args.end(),
                {settings.device, std::to_string(settings.speed), "nodetach", "noauth", "linkname",
                 "nimbrel-" + name, "ipparam", "nimbrel:" + name, "connect", connect});
  }
  if (!call.userName.empty())
    args.insert(args.end(), {"user", call.userName});
  // Only the descriptor number appears here; the plugin reads the password from that descriptor.
  if (call.hasPassword) {
    args.insert(args.end(),
                {"plugin", "passwordfd.so", "passwordfd", std::to_string(kPasswordDescriptor)});
  }
  // The entry's extra options come last, after every option the driver sets.
  args.insert(args.end(), settings.options.begin(), settings.options.end());
  return args;
}

}  // namespace platform::ras
