#include "ipc/RefusalLog.h"

#include <gtest/gtest.h>

#include <thread>

#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyCodes.h"
#include "ipc/NotifyPacket.h"
#include "ipc/tests/BusTestSupport.h"
#include "platform/MailSlotEnvelope.h"

namespace ipc {
namespace {

using namespace std::chrono_literals;
using platform::Refusal;
using platform::RefusedDatagram;

std::string ConnectRequestPayload() {
  TNotifyPacket packet;
  packet.Dispatcher = "evil";
  packet.Receiver = "*";
  packet.MsgId = NM_CONNECT;
  packet.MSG = "evil";
  return platform::WrapMailSlotDatagram({"TAVIKBOX", "evil", 1, packet.SaveToText()});
}

TEST(RefusalLog, TellsEachHostOnceAMinuteWithItsClaimedCode) {
  TRefusalLog log;
  const auto t0 = TRefusalLog::Clock::now();
  const std::string payload = ConnectRequestPayload();
  const RefusedDatagram fromEvil{Refusal::Untagged, 0x0A4E0005, payload};
  const auto line = log.Note(fromEvil, t0);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("code 4132 (connect)"), std::string::npos) << *line;
  EXPECT_NE(line->find("10.78.0.5"), std::string::npos) << *line;
  EXPECT_NE(line->find("no authentication tag"), std::string::npos) << *line;
  EXPECT_FALSE(log.Note(fromEvil, t0 + 59s));
  EXPECT_FALSE(log.Note({Refusal::BadTag, 0x0A4E0005, "junk"}, t0 + 30s));
  EXPECT_TRUE(log.Note({Refusal::BadTag, 0x0A4E0006, "junk"}, t0 + 30s));  // another host
  EXPECT_TRUE(log.Note(fromEvil, t0 + 61s));
}

TEST(RefusalLog, AFloodUnderForgedAddressesCostsAFewLinesAMinute) {
  TRefusalLog log;
  const auto t0 = TRefusalLog::Clock::now();
  std::size_t told = 0;
  for (std::uint32_t source = 1; source <= 100000; ++source)
    told += log.Note({Refusal::HostNotAllowed, source, "x"}, t0).has_value();
  EXPECT_EQ(told, TRefusalLog::kLinesPerMinute);
  // A minute on, a host that was never told is told again.
  EXPECT_TRUE(log.Note({Refusal::HostNotAllowed, 0xC0A80001, "x"}, t0 + 61s));
}

TEST(RefusalLog, ADatagramThatDoesNotDecodeIsToldWithoutACode) {
  EXPECT_NE(DescribeRefusal({Refusal::BadTag, 1, "\xFF\xFF garbage"}).find("code ?"),
            std::string::npos);
  EXPECT_EQ(FormatRefusalCounts({1, 2, 3, 4, 5, 6}),
            "host=1 untagged=2 bad-tag=3 unexpected-tag=4 replayed=5 stale=6");
}

// A signed notifier and an unsigned one on one mailbox: neither acts on the other's
// datagrams, and the listening one counts and tells what it refused, on the main thread.
TEST(RefusalReport, ASignedCopyIgnoresAnUnsignedOneAndSaysSo) {
  const std::string mailbox = testing::FreeMailBox("R");
  platform::BusAccess keyed{std::string(platform::kBusKeySize, 'k'), std::nullopt};
  TMailSlotNotify listener(platform::CreateUdpMailSlots(platform::BusScope::Loopback, keyed));
  listener.SetMailBox(mailbox);
  testing::Recorder recorder;
  listener.AddHandler(TNotifyPacketEvent::Of<&testing::Recorder::Handle<>>(recorder));
  ASSERT_TRUE(listener.Listening());
  std::vector<std::pair<std::string, bool>> told;
  const auto mainThread = std::this_thread::get_id();
  listener.SetRefusalReport([&](const std::string& line) {
    told.emplace_back(line, std::this_thread::get_id() == mainThread);
  });

  TMailSlotNotify unsigned_(platform::CreateUdpMailSlots(platform::BusScope::Loopback));
  unsigned_.SetMailBox(mailbox);
  unsigned_.Notify(NM_CONNECT, "", nullptr, "intruder");
  unsigned_.Notify(NM_DISCONNECT, "", nullptr, "intruder");
  listener.Notify(NM_QUERYLINE, "", nullptr, "own");
  ASSERT_TRUE(testing::WaitUntil([&] { return !recorder.seen.empty() && !told.empty(); }));
  testing::Pump(200ms);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].msgId, NM_QUERYLINE);
  EXPECT_EQ(listener.Refusals()[static_cast<std::size_t>(Refusal::Untagged)], 2u);
  ASSERT_EQ(told.size(), 1u);  // one line for the host
  EXPECT_NE(told[0].first.find("code 4132 (connect) from 127.0.0.1"), std::string::npos)
      << told[0].first;
  EXPECT_TRUE(told[0].second);
  // The counts outlive the listener.
  listener.SetListening(false);
  EXPECT_EQ(listener.Refusals()[static_cast<std::size_t>(Refusal::Untagged)], 2u);
}

}  // namespace
}  // namespace ipc
