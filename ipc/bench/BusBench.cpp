// The bus on loopback: how long a notification takes from PostNotify to its handler on
// the main thread, beside a plain UDP ping-pong of the same datagram size measured in
// the same run, and how many of a 10,000-notification burst arrive.
//
// Everything stays on 127.0.0.1 (scope loopback is set here, whatever the environment).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/Synchronize.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/tests/BusTestSupport.h"
#include "platform/MailSlotEnvelope.h"
#include "platform/SystemIdentity.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::shared_ptr<platform::MailSlots> Loopback() {
  return platform::CreateUdpMailSlots(platform::BusScope::Loopback);
}

// A mailbox no other process holds right now.
std::string FreeMailBox() {
  auto mailSlots = Loopback();
  for (int attempt = 0;; ++attempt) {
    std::string name = "BENCH" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    if (mailSlots->Create(name) || attempt > 200)
      return name;
  }
}

struct Counter {
  std::size_t count = 0;
  void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket&, bool&) { ++count; }
};

// The notification every benchmark sends: a connect request with this computer's name.
constexpr std::int32_t kCode = ipc::NM_CONNECT;

void ReportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty())
    return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[static_cast<std::size_t>(q * (micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.back();
}

void PostNotifyToHandler(benchmark::State& state, platform::BusAccess access) {
  ipc::TMailSlotNotify notifier(
      platform::CreateUdpMailSlots(platform::BusScope::Loopback, std::move(access)));
  notifier.SetMailBox(FreeMailBox());
  Counter counter;
  notifier.AddHandler(ipc::TNotifyPacketEvent::Of<&Counter::Handle>(counter));
  const std::string text = platform::ComputerName();
  std::vector<double> micros;
  for (auto _ : state) {
    const std::size_t before = counter.count;
    const auto start = Clock::now();
    notifier.Notify(kCode, "", nullptr, text);
    while (counter.count == before)
      base::CheckSynchronize(1ms);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  ReportPercentiles(state, micros);
}

void BM_PostNotifyToHandler(benchmark::State& state) {
  PostNotifyToHandler(state, {});
}
BENCHMARK(BM_PostNotifyToHandler)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The same with the LAN's secret: every envelope signed on sending, its tag and freshness
// checked on receipt.
void BM_PostNotifyToHandlerSigned(benchmark::State& state) {
  PostNotifyToHandler(state, {platform::DeriveBusKey("bench secret"), std::nullopt});
}
BENCHMARK(BM_PostNotifyToHandlerSigned)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// The same datagram bytes, thrown to an echoing thread and back on plain sockets.
void BM_UdpPingPongSameSize(benchmark::State& state) {
  ipc::TNotifyPacket packet;
  packet.MsgId = kCode;
  packet.Receiver = "*";
  packet.MSG = platform::ComputerName();
  packet.FillSender();
  const std::string datagram =
      platform::WrapMailSlotDatagram({"TAVIKBOX", packet.Dispatcher, 1, packet.SaveToText()});
  state.counters["bytes"] = static_cast<double>(datagram.size());

  auto bound = [] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return std::pair{fd, address};
  };
  auto [ping, pingAddress] = bound();
  auto [pong, pongAddress] = bound();
  std::atomic<bool> done{false};
  std::thread echo([&, pong = pong, pingAddress = pingAddress] {
    std::vector<char> buffer(65536);
    timeval tick{0, 5000};
    ::setsockopt(pong, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    while (!done) {
      const ssize_t size = ::recv(pong, buffer.data(), buffer.size(), 0);
      if (size > 0)
        ::sendto(pong, buffer.data(), static_cast<std::size_t>(size), 0,
                 reinterpret_cast<const sockaddr*>(&pingAddress), sizeof pingAddress);
    }
  });
  std::vector<char> buffer(65536);
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    ::sendto(ping, datagram.data(), datagram.size(), 0,
             reinterpret_cast<const sockaddr*>(&pongAddress), sizeof pongAddress);
    ::recv(ping, buffer.data(), buffer.size(), 0);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  done = true;
  echo.join();
  ::close(ping);
  ::close(pong);
  ReportPercentiles(state, micros);
}
BENCHMARK(BM_UdpPingPongSameSize)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// 10,000 notifications posted back to back. range(0) = 1: from another thread while the
// main thread dispatches (the dial-status callback's case); 0: from the main thread
// itself, which dispatches only when the whole burst is out, so the burst must wait in
// the socket's receive buffer.
void BM_Burst10000(benchmark::State& state) {
  constexpr std::size_t kBurst = 10000;
  const bool fromWorker = state.range(0) == 1;
  ipc::TMailSlotNotify notifier(Loopback());
  notifier.SetMailBox(FreeMailBox());
  Counter counter;
  notifier.AddHandler(ipc::TNotifyPacketEvent::Of<&Counter::Handle>(counter));
  const std::string text = platform::ComputerName();
  std::size_t delivered = 0;
  for (auto _ : state) {
    counter.count = 0;
    auto post = [&] {
      for (std::size_t i = 0; i < kBurst; ++i)
        notifier.Notify(kCode, "", nullptr, text);
    };
    std::thread sender;
    if (fromWorker)
      sender = std::thread(post);
    else
      post();
    // Served until all arrived or nothing more came for a second.
    auto lastProgress = Clock::now();
    std::size_t seen = 0;
    while (counter.count < kBurst && Clock::now() - lastProgress < 1s) {
      base::CheckSynchronize(1ms);
      if (counter.count != seen) {
        seen = counter.count;
        lastProgress = Clock::now();
      }
    }
    if (sender.joinable())
      sender.join();
    delivered = counter.count;
  }
  state.counters["delivered"] = static_cast<double>(delivered);
  state.counters["lost"] = static_cast<double>(kBurst - delivered);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBurst));
}
BENCHMARK(BM_Burst10000)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// How long a request from one host waits while another host floods the copy: range(0)
// flood datagrams (0: none, the baseline of the same run) are sent from 127.0.0.2 as fast
// as one thread can, and once a tenth of them is out a connect request comes from
// 127.0.0.3. Timed from the request's sending to its handler on the main thread. With
// range(1) 1 the copy and the requester share a secret and the flood, unsigned, is
// refused before the inbox.
void BM_RequestDuringFlood(benchmark::State& state) {
  const int flood = static_cast<int>(state.range(0));
  const bool keyed = state.range(1) != 0;
  const std::string key = keyed ? platform::DeriveBusKey("bench secret") : std::string();
  const std::string mailbox = FreeMailBox();
  ipc::TMailSlotNotify notifier(
      platform::CreateUdpMailSlots(platform::BusScope::Loopback, {key, std::nullopt}));
  notifier.SetMailBox(mailbox);
  struct Watch {
    bool seen = false;
    void Handle(ipc::TCustomNotify&, ipc::TNotifyPacket& packet, bool&) {
      seen = seen || packet.MSG == "request";
    }
  } watch;
  notifier.AddHandler(ipc::TNotifyPacketEvent::Of<&Watch::Handle>(watch));
  ipc::testing::LoopbackHost flooder(2, "FLOOD");
  ipc::testing::LoopbackHost requester(3, "REAL");
  requester.SetKey(key);
  if (!flooder.Bound() || !requester.Bound()) {
    state.SkipWithError("cannot bind 127.0.0.2 and 127.0.0.3");
    return;
  }
  std::vector<double> millis;
  for (auto _ : state) {
    watch.seen = false;
    std::atomic<int> sent{0};
    std::thread flooding([&] {
      for (int i = 0; i < flood; ++i, ++sent)
        flooder.Send(mailbox, ipc::NM_STATUS, "flood");
    });
    while (sent < flood / 10)
      base::CheckSynchronize(0ms);
    const auto start = Clock::now();
    requester.Send(mailbox, kCode, "request");
    while (!watch.seen)
      base::CheckSynchronize(1ms);
    millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    flooding.join();
    // The rest of the flood is served before the next round.
    for (auto quiet = Clock::now(); Clock::now() - quiet < 200ms;)
      if (base::CheckSynchronize(10ms))
        quiet = Clock::now();
  }
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["max_ms"] = millis.back();
  state.counters["dropped"] = static_cast<double>(notifier.DroppedDatagrams());
  const platform::RefusalCounts refused = notifier.Refusals();
  state.counters["refused"] =
      static_cast<double>(refused[static_cast<std::size_t>(platform::Refusal::Untagged)]);
}
BENCHMARK(BM_RequestDuringFlood)
    ->Args({0, 0})
    ->Args({50000, 0})
    ->Args({0, 1})
    ->Args({50000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
