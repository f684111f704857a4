// Helpers shared by the bus tests: waiting on the main thread while serving hand-overs,
// a mailbox of one's own, and a handler that records what it saw.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Synchronize.h"
#include "ipc/CustomNotify.h"
#include "ipc/NotifyPacket.h"
#include "platform/MailSlot.h"
#include "platform/MailSlotEnvelope.h"

namespace ipc::testing {

// Serves hand-overs on the main thread until done() holds or the bound (generous: the
// machine may be loaded) passes. Returns done().
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    base::CheckSynchronize(std::chrono::milliseconds(5));
  }
  return true;
}

// Serves hand-overs for a while, for checks that something does not arrive.
inline void Pump(std::chrono::milliseconds duration) {
  WaitUntil([] { return false; }, duration);
}

// A mailbox name whose port no other process holds right now: test processes run side
// by side, and two names may share a port.
inline std::string FreeMailBox(const std::string& stem) {
  auto mailSlots = platform::CreateUdpMailSlots(platform::BusScope::Loopback);
  for (int attempt = 0;; ++attempt) {
    std::string name = stem + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    if (mailSlots->Create(name) || attempt > 200)
      return name;
  }
}

// Mailslots without sockets, for a notifier that is handed its datagrams directly
// (ReceiveDatagram): it never listens and its writes go nowhere.
class NoMailSlots : public platform::MailSlots {
 public:
  std::unique_ptr<platform::MailSlotReader> Create(const std::string&) override { return nullptr; }
  bool Write(const std::string&, const std::string&, std::string_view) override { return false; }
  platform::BusScope Scope() const override { return platform::BusScope::Loopback; }
};

// Threads of this process, to see how many listeners run.
inline int ThreadCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.')
        ++count;
    ::closedir(dir);
  }
  return count;
}

struct SeenPacket {
  std::string receiver, dispatcher, userName, prgName, msg;
  int32_t msgId = 0;
  uint32_t processId = 0;
  bool onMainThread = false;
};

// A handler object that records every packet; optional actions let a test act from
// inside dispatch.
struct Recorder {
  std::vector<SeenPacket> seen;
  std::function<void(TNotifyPacket&, bool&)> action;

  // Each tag is a procedure of its own, so one recorder can stand for several handlers.
  template <int Tag = 0>
  void Handle(TCustomNotify&, TNotifyPacket& packet, bool& handled) {
    seen.push_back({packet.Receiver, packet.Dispatcher, packet.UserName, packet.PrgName, packet.MSG,
                    packet.MsgId, packet.ProcessId, base::IsMainThread()});
    if (action)
      action(packet, handled);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const SeenPacket& packet : seen)
      texts.push_back(packet.msg);
    return texts;
  }
};

// A host of its own on the loopback network (127.0.0.N), writing envelopes by hand as a
// hostile program would.
class LoopbackHost {
 public:
  LoopbackHost(int host, std::string computer)
      : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), computer_(std::move(computer)) {
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK + host - 1);
    bound_ = socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&self), sizeof self) == 0;
  }
  ~LoopbackHost() { ::close(socket_); }
  bool Bound() const { return bound_; }
  // Signs what it sends from now on, stamped with the wall clock, as a keyed copy would.
  void SetKey(std::string key) { key_ = std::move(key); }

  void Send(const std::string& mailbox, int32_t code, const std::string& text) {
    TNotifyPacket packet;
    packet.MsgId = code;
    packet.Receiver = "*";
    packet.Dispatcher = computer_;
    packet.MSG = text;
    const std::string datagram = packet.SaveToText();
    const platform::MailSlotEnvelope envelope{
        mailbox, computer_, ++writeId_, datagram,
        std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count()};
    const std::string payload = key_.empty() ? platform::WrapMailSlotDatagram(envelope)
                                             : platform::WrapSignedMailSlotDatagram(envelope, key_);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(platform::MailSlotPort(mailbox));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(socket_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
             sizeof to);
  }

 private:
  int socket_;
  std::string computer_;
  std::uint64_t writeId_ = 0;
  bool bound_ = false;
  std::string key_;
};

}  // namespace ipc::testing
