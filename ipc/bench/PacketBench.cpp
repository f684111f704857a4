// Packets per second through SaveToText + LoadFromText, for a typical short packet and
// for a packet carrying 4 KiB of text, next to baselines measured in the same run:
// copying the payload bytes, decoding alone, and the compression test done plainly
// (a new zlib stream per packet, the whole stream compressed and encoded).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "ipc/LineBase64.h"
#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "ipc/ZlibStreams.h"

namespace {

enum PacketKind { kShort = 0, kText4K = 1 };

// Words drawn at random: text that compresses about as well as a status or log text.
std::string Text4K() {
  static const char* const kWords[] = {"line",  "connected", "server", "client", "modem",
                                       "dial",  "status",    "error",  "entry",  "the",
                                       "on",    "at",        "12:04",  "PC1",    "retry",
                                       "ready", "user",      "bytes",  "up",     "down"};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 4096) {
    text += kWords[random() % std::size(kWords)];
    text += random() % 8 == 0 ? ".\r\n" : " ";
  }
  text.resize(4096);
  return text;
}

void Fill(ipc::TNotifyPacket& packet, int kind) {
  packet.Dispatcher = "PC1";
  packet.UserName = "bob";
  packet.PrgName = "nimbrel";
  packet.ProcessId = 41234;
  packet.Receiver = "*";
  packet.MsgId = 4138;
  packet.MSG = kind == kShort ? "Port is about to be opened" : Text4K();
}

std::string PayloadOf(const std::string& wire) {
  return wire[0] == ipc::kCompressedPacketMarker ? ipc::DecompressText(wire.substr(1))
                                                 : wire.substr(1);
}

void Label(benchmark::State& state) {
  state.SetLabel(state.range(0) == kShort ? "short" : "4 KiB text");
  state.SetItemsProcessed(state.iterations());
}

void BM_CopyPayload(benchmark::State& state) {
  ipc::TNotifyPacket packet;
  Fill(packet, static_cast<int>(state.range(0)));
  const std::string payload = PayloadOf(packet.SaveToText());
  for (auto _ : state) {
    std::string copy = payload;
    benchmark::DoNotOptimize(copy.data());
  }
  Label(state);
}

void BM_LoadFromText(benchmark::State& state) {
  ipc::TNotifyPacket packet;
  Fill(packet, static_cast<int>(state.range(0)));
  const std::string wire = packet.SaveToText();
  for (auto _ : state) {
    ipc::TNotifyPacket back;
    back.LoadFromText(wire);
    benchmark::DoNotOptimize(back.MSG.data());
  }
  Label(state);
}

void BM_SaveAndLoad(benchmark::State& state) {
  ipc::TNotifyPacket packet;
  Fill(packet, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::string wire = packet.SaveToText();
    ipc::TNotifyPacket back;
    back.LoadFromText(wire);
    benchmark::DoNotOptimize(back.MSG.data());
  }
  Label(state);
}

// The test as built: the thread's zlib stream, stopped once the text cannot be shorter.
void BM_CompressionTest(benchmark::State& state) {
  ipc::TNotifyPacket packet;
  Fill(packet, static_cast<int>(state.range(0)));
  const std::string payload = PayloadOf(packet.SaveToText());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ipc::CompressTextIfShorter(payload));
  }
  Label(state);
}

// The test done plainly: a new zlib stream, the whole stream, then the whole text.
void BM_CompressionTestPlain(benchmark::State& state) {
  ipc::TNotifyPacket packet;
  Fill(packet, static_cast<int>(state.range(0)));
  const std::string payload = PayloadOf(packet.SaveToText());
  for (auto _ : state) {
    ipc::ZlibDeflater deflater;
    const std::string text = ipc::EncodeBase64Lines(*deflater.Compress(payload));
    benchmark::DoNotOptimize(text.size() < payload.size());
  }
  Label(state);
}

BENCHMARK(BM_CopyPayload)->Arg(kShort)->Arg(kText4K);
BENCHMARK(BM_LoadFromText)->Arg(kShort)->Arg(kText4K);
BENCHMARK(BM_SaveAndLoad)->Arg(kShort)->Arg(kText4K);
BENCHMARK(BM_CompressionTest)->Arg(kShort)->Arg(kText4K);
BENCHMARK(BM_CompressionTestPlain)->Arg(kShort)->Arg(kText4K);

}  // namespace
