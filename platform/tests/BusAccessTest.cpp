/*
 * Tests for the pieces that decide whether a mail-slot datagram is taken: parsing allowed host
 * lists into address and prefix pairs, deriving the bus key and its HMAC tag, and wrapping,
 * checking and unwrapping signed envelopes. They also cover the replay guard, bus clock and
 * clock-answer limits that decide freshness. Finally, readers opened on loopback with a BusAccess
 * of key and optional host networks are fed raw datagrams. Each refusal is counted per Refusal
 * reason and reported, with its source address, to an observer.
 */
#include "platform/BusAccess.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <thread>
#include <vector>

#include "platform/MailSlot.h"
#include "platform/MailSlotEnvelope.h"
#include "platform/ReplayGuard.h"
#include "platform/tests/TestNames.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// --- host networks --------------------------------------------------------------------

struct HostsCase {
  // The host list exactly as a user writes it.
  const char* text;
  // Addresses are host-order 32-bit values with a prefix length; a bare address gets prefix 32.
  std::vector<HostNetwork> expected;
  // A failing case is printed as its quoted text rather than as raw struct bytes.
  friend void PrintTo(const HostsCase& c, std::ostream* os) { *os << testing::QuotedText(c.text); }
};

class HostNetworksParse : public ::testing::TestWithParam<HostsCase> {};

TEST_P(HostNetworksParse, ReadsAddressesAndNetworks) {
  std::string error;
  const auto parsed = ParseHostNetworks(GetParam().text, error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(*parsed, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HostNetworksParse,
    ::testing::Values(HostsCase{"", {}}, HostsCase{" , ", {}},
                      HostsCase{"192.168.1.0/24, 10.0.0.7", {{0xC0A80100, 24}, {0x0A000007, 32}}},
                      HostsCase{"10.1.2.3/0;127.0.0.1", {{0x0A010203, 0}, {0x7F000001, 32}}}),
    testing::NameBy([](const HostsCase& c) { return c.text; }));

class HostNetworksReject : public ::testing::TestWithParam<const char*> {};

// Each bad item follows a good one, so the error must name the bad item alone, not the whole text.
TEST_P(HostNetworksReject, NamesTheBadItem) {
  std::string error;
  EXPECT_FALSE(ParseHostNetworks(std::string("10.0.0.1, ") + GetParam(), error));
  EXPECT_EQ(error, GetParam());
}

// The bad items are: an octet over 255, too few or too many octets, an empty octet, a prefix over
// 32, empty or negative, a host name, and leading zeros.
INSTANTIATE_TEST_SUITE_P(Items, HostNetworksReject,
                         ::testing::Values("10.0.0.256", "10.0.0", "10.0.0.1/33", "10.0.0.1/",
                                           "host.lan", "10..0.1", "1.2.3.4.5", "10.0.0.1/-1",
                                           "0010.0.0.1"),
                         testing::TextName());

TEST(HostNetwork, ContainsOnlyItsOwnAddresses) {
  const HostNetwork lan{0xC0A80100, 24};
  EXPECT_TRUE(lan.Contains(0xC0A801FE));
  EXPECT_FALSE(lan.Contains(0xC0A80201));
  EXPECT_TRUE((HostNetwork{0, 0}).Contains(0xFFFFFFFF));
  EXPECT_FALSE((HostNetwork{0x0A000007, 32}).Contains(0x0A000008));
  EXPECT_EQ(FormatIpv4(0xC0A80107), "192.168.1.7");
}

// --- key and tag ----------------------------------------------------------------------

TEST(BusKey, IsStretchedFromTheSecretAndTheSameOnEveryCopy) {
  // Deriving twice from the same secret gives the same key, which is what lets separate copies
  // share one. Changing one character of the secret changes the key.
  const std::string key = DeriveBusKey("correct horse");
  EXPECT_EQ(key.size(), kBusKeySize);
  EXPECT_EQ(key, DeriveBusKey("correct horse"));
  EXPECT_NE(key, DeriveBusKey("correct horsf"));
  EXPECT_EQ(DeriveBusKey(""), "");
}

TEST(BusTag, IsHmacSha256) {
  // RFC 4231, test case 2.
  const std::string tag = BusTag("Jefe", "what do ya want for nothing?");
  const unsigned char expected[] = {0x5b, 0xdc, 0xc1, 0x46, 0xbf, 0x60, 0x75, 0x4e,
                                    0x6a, 0x04, 0x24, 0x26, 0x08, 0x95, 0x75, 0xc7,
                                    0x5a, 0x00, 0x3f, 0x08, 0x9d, 0x27, 0x39, 0x83,
                                    0x9d, 0xec, 0x58, 0xb9, 0x64, 0xec, 0x38, 0x43};
  EXPECT_EQ(tag, std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  // Matching refuses a message changed in one character, and a tag cut to 31 bytes.
  EXPECT_TRUE(BusTagMatches("Jefe", "what do ya want for nothing?", tag));
  EXPECT_FALSE(BusTagMatches("Jefe", "what do ya want for nothing!", tag));
  EXPECT_FALSE(BusTagMatches("Jefe", "what do ya want for nothing?", tag.substr(0, 31)));
}

// --- signed envelope ------------------------------------------------------------------

const std::string kKey(kBusKeySize, 'k');

TEST(SignedEnvelope, RoundTripsEveryField) {
  // The s suffix keeps the embedded NUL, so the round trip shows the payload's length is carried
  // and not found by a terminator.
  const std::string datagram = "O\x00payload"s;
  const std::string wrapped = WrapSignedMailSlotDatagram(
      {"Box", "PC1", 0x0102030405060708ull, datagram, 1700000000123}, kKey);
  ASSERT_TRUE(wrapped.starts_with(kSignedMailSlotMagic));
  EXPECT_EQ(CheckSignedMailSlotDatagram(wrapped, kKey), SignedEnvelopeCheck::Valid);
  const auto envelope = UnwrapSignedMailSlotDatagram(wrapped);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->mailbox, "Box");
  EXPECT_EQ(envelope->computer, "PC1");
  EXPECT_EQ(envelope->writeId, 0x0102030405060708ull);
  EXPECT_EQ(envelope->sentAt, 1700000000123);
  EXPECT_EQ(envelope->datagram, datagram);
  // A copy that knows only unsigned envelopes sees nothing it would take.
  EXPECT_FALSE(UnwrapMailSlotDatagram(wrapped));
  EXPECT_EQ(WrapSignedMailSlotDatagram({"Box", "PC1", 1, "x", 0}, ""), "");
}

TEST(SignedEnvelope, AnyChangedByteOrAnotherKeyFailsTheTag) {
  const std::string wrapped = WrapSignedMailSlotDatagram({"Box", "PC1", 7, "O-connect", 5}, kKey);
  // Flipping the low bit of every byte in turn, magic and tag included, must never leave a Valid
  // datagram. A changed magic may read as NotSigned instead, hence not-equal rather than BadTag.
  for (std::size_t i = 0; i < wrapped.size(); ++i) {
    std::string altered = wrapped;
    altered[i] = static_cast<char>(altered[i] ^ 0x01);
    const auto check = CheckSignedMailSlotDatagram(altered, kKey);
    EXPECT_NE(check, SignedEnvelopeCheck::Valid) << "byte " << i;
  }
  // The same bytes under another key, the datagram one byte short, and a bare header with no tag
  // all fail the tag. An unsigned envelope is reported apart, as NotSigned.
  EXPECT_EQ(CheckSignedMailSlotDatagram(wrapped, std::string(kBusKeySize, 'x')),
            SignedEnvelopeCheck::BadTag);
  EXPECT_EQ(CheckSignedMailSlotDatagram(wrapped.substr(0, wrapped.size() - 1), kKey),
            SignedEnvelopeCheck::BadTag);
  EXPECT_EQ(CheckSignedMailSlotDatagram("NMB\x02"s, kKey), SignedEnvelopeCheck::BadTag);
  EXPECT_EQ(CheckSignedMailSlotDatagram(WrapMailSlotDatagram({"Box", "PC1", 7, "O-x"}), kKey),
            SignedEnvelopeCheck::NotSigned);
}

TEST(SignedEnvelope, FieldsThatDoNotFitAreRejectedEvenUnderAValidTag) {
  // A keyed copy's bug must not read past the end: a header longer than the payload.
  std::string body = "NMB\x02\x03"s + "Box" + "\xFF" + "PC";
  const std::string payload = body + BusTag(kKey, body);
  EXPECT_EQ(CheckSignedMailSlotDatagram(payload, kKey), SignedEnvelopeCheck::Valid);
  EXPECT_FALSE(UnwrapSignedMailSlotDatagram(payload));
}

// --- freshness ------------------------------------------------------------------------

TEST(ReplayGuard, TakesEachWriteOnceWithinTheWindowAndNothingOlder) {
  // Stamps are in milliseconds, paired with the steady time the check happened. Case-insensitive
  // computer names make "pc1" a Duplicate of "PC1" 5 ms later. The same id 3 s later is Replayed
  // instead. Ids are kept per computer, and a stamp one millisecond past the window is Stale.
  ReplayGuard guard;
  const auto t0 = std::chrono::steady_clock::now();
  const std::int64_t now = 1'000'000'000;
  using V = ReplayGuard::Verdict;
  EXPECT_EQ(guard.Check("PC1", 1, now - 10, now, t0), V::Fresh);
  EXPECT_EQ(guard.Check("pc1", 1, now - 10, now, t0 + 5ms), V::Duplicate);
  EXPECT_EQ(guard.Check("PC1", 1, now - 10, now + 3000, t0 + 3s), V::Replayed);
  EXPECT_EQ(guard.Check("PC2", 1, now - 10, now, t0), V::Fresh);  // another writer's id
  const std::int64_t window = ReplayGuard::kWindow.count();
  EXPECT_EQ(guard.Check("PC1", 2, now - window - 1, now, t0), V::Stale);
  EXPECT_EQ(guard.Check("PC1", 3, now - window + 1, now, t0), V::Fresh);
  // Beyond the window the stamp alone refuses, and the table lets the id go.
  EXPECT_EQ(guard.Check("PC1", 1, now - 10, now + window + 1000, t0 + 40s), V::Stale);
  // Advancing now past the window lets every remembered id expire, so the table empties.
  EXPECT_EQ(guard.Size(), 0u);
}

TEST(ReplayGuard, AFullTableNarrowsTheWindowInsteadOfForgettingIntoReplay) {
  // The table holds four ids. Six fresh writes with stamps now-99 to now-94 force out ids 1 and 2.
  ReplayGuard guard(4);
  const auto t0 = std::chrono::steady_clock::now();
  const std::int64_t now = 1'000'000'000;
  using V = ReplayGuard::Verdict;
  for (std::uint64_t id = 1; id <= 6; ++id)
    EXPECT_EQ(guard.Check("PC1", id, now - 100 + static_cast<std::int64_t>(id), now, t0), V::Fresh);
  EXPECT_EQ(guard.Size(), 4u);
  // Ids 1 and 2 were forgotten early: sent again they are refused all the same.
  EXPECT_EQ(guard.Check("PC1", 1, now - 99, now, t0 + 2s), V::Stale);
  EXPECT_EQ(guard.Check("PC1", 2, now - 98, now, t0 + 2s), V::Stale);
  EXPECT_EQ(guard.Check("PC1", 6, now - 94, now, t0 + 2s), V::Replayed);
  EXPECT_EQ(guard.Check("PC1", 7, now, now, t0 + 2s), V::Fresh);
}

TEST(BusClock, FollowsTheClockFurthestAheadAndNeverGoesBack) {
  BusClock clock;
  const std::int64_t start = clock.Now();
  // Offsets are in milliseconds; 599'000 rather than 600'000 leaves room for the time that passes
  // between Now() and Learn.
  clock.Learn(start + 600'000);
  EXPECT_GE(clock.Offset(), 599'000);
  clock.Learn(start - 600'000);
  EXPECT_GE(clock.Offset(), 599'000);
  EXPECT_GE(clock.Now(), start + 600'000);
  // A clock set far wrong is not followed, and cannot overflow the bus clock.
  clock.Learn(INT64_MAX);
  clock.Learn(start + BusClock::kMaxLead + 3'600'000);
  EXPECT_LT(clock.Offset(), 700'000);
}

// Source 1 is answered once and then not again until kPerSource has passed. A thousand other
// sources at one instant are answered exactly kPerSecond times in all.
TEST(ClockAnswers, AnswerEachSourceOnceInAWhileAndFewInAll) {
  ClockAnswers answers;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(answers.ShouldAnswer(1, t0));
  EXPECT_FALSE(answers.ShouldAnswer(1, t0 + 1s));
  EXPECT_TRUE(answers.ShouldAnswer(1, t0 + ClockAnswers::kPerSource + 1s));
  std::size_t answered = 0;
  for (std::uint32_t source = 100; source < 1100; ++source)
    answered += answers.ShouldAnswer(source, t0 + 20s);
  EXPECT_EQ(answered, ClockAnswers::kPerSecond);
}

// --- readers with access rules, on loopback --------------------------------------------

class AccessLoopback : public ::testing::Test {
 protected:
  // The port comes from the mailbox name, so each retry with a new suffix tries another port. The
  // name comes from the test name cut to 40 characters, plus the pid and the attempt number. The
  // observer keeps the reason and the source address of every refusal.
  void Open(BusAccess access) {
    slots_ = CreateUdpMailSlots(BusScope::Loopback, std::move(access));
    const std::string stem =
        std::string("A") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (int attempt = 0; !reader_ && attempt < 100; ++attempt) {
      mailbox_ = stem.substr(0, 40) + std::to_string(::getpid()) + "_" + std::to_string(attempt);
      reader_ = slots_->Create(mailbox_);
    }
    ASSERT_TRUE(reader_) << "no free mailbox port";
    reader_->SetRefusalObserver([this](const RefusedDatagram& refused) {
      observed_.push_back({refused.Reason, refused.Source});
    });
  }

  // Every datagram that arrives within a quiet half second.
  std::vector<std::string> Drain() {
    // Returns once half a second passes with nothing new, reading every queued datagram after each
    // wake-up.
    std::vector<std::string> bytes;
    while (reader_->WaitForDatagram(500ms))
      while (auto datagram = reader_->Read())
        bytes.push_back(datagram->bytes);
    return bytes;
  }

  // Binding a fresh socket to from makes the reader see that source address; any 127/8 address can
  // be bound on loopback. The datagram goes to the mailbox's port on 127.0.0.1.
  void SendRaw(const std::string& bytes, in_addr_t from = INADDR_LOOPBACK) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(from);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(MailSlotPort(mailbox_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_GE(
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        0);
    ::close(fd);
  }

  // Refusals() is indexed by the numeric value of the Refusal.
  std::uint64_t Refused(Refusal reason) const {
    return reader_->Refusals()[static_cast<std::size_t>(reason)];
  }

  std::unique_ptr<MailSlots> slots_;
  std::string mailbox_;
  std::unique_ptr<MailSlotReader> reader_;
  std::vector<std::pair<Refusal, std::uint32_t>> observed_;
};

TEST_F(AccessLoopback, WithoutRulesTheWireIsUnsignedAndSignedDatagramsAreRefused) {
  // With no rules, the reader's own write goes out unsigned and is taken. A signed datagram is
  // refused as UnexpectedTag, with its source in host order.
  Open({});
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-plain"));
  SendRaw(WrapSignedMailSlotDatagram({mailbox_, "PC9", 1, "O-signed", 0}, kKey));
  EXPECT_EQ(Drain(), std::vector<std::string>{"O-plain"});
  EXPECT_EQ(Refused(Refusal::UnexpectedTag), 1u);
  ASSERT_EQ(observed_.size(), 1u);
  EXPECT_EQ(observed_[0].second, INADDR_LOOPBACK);
}

TEST_F(AccessLoopback, AKeyedReaderTakesOnlyItsOwnKeysDatagramsAndCountsTheRest) {
  // A key and no host limit: the unsigned datagram counts as Untagged. The foreign key and the
  // header without a tag count as BadTag. The other mailbox's datagram counts nowhere, so three
  // refusals reach the observer.
  Open({kKey, std::nullopt});
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-signed"));
  SendRaw(WrapMailSlotDatagram({mailbox_, "PC9", 1, "O-plain"}));
  SendRaw(WrapSignedMailSlotDatagram({mailbox_, "PC9", 2, "O-other", 0},
                                     std::string(kBusKeySize, 'x')));
  SendRaw("NMB\x02"s + static_cast<char>(mailbox_.size()) + mailbox_);   // no room for a tag
  SendRaw(WrapMailSlotDatagram({"OtherBox", "PC9", 3, "O-other box"}));  // not ours: quiet
  EXPECT_EQ(Drain(), std::vector<std::string>{"O-signed"});
  EXPECT_EQ(Refused(Refusal::Untagged), 1u);
  EXPECT_EQ(Refused(Refusal::BadTag), 2u);
  EXPECT_EQ(observed_.size(), 3u);
}

TEST_F(AccessLoopback, AWriteRecordedOffTheWireIsTakenOnce) {
  Open({kKey, std::nullopt});
  BusClock clock;
  const std::string recorded =
      WrapSignedMailSlotDatagram({mailbox_, "PC9", 77, "O-connect", clock.Now()}, kKey);
  SendRaw(recorded);
  // The second copy within kDuplicateSpan is dropped quietly. It shows up in Discarded(), not as a
  // refusal.
  SendRaw(recorded);  // a second copy at once, as broadcast and loopback give
  EXPECT_EQ(Drain(), std::vector<std::string>{"O-connect"});
  // Past the duplicate span, the same recording counts as Replayed. A stamp a second older than
  // the window counts as Stale.
  std::this_thread::sleep_for(ReplayGuard::kDuplicateSpan + 100ms);
  SendRaw(recorded);
  SendRaw(WrapSignedMailSlotDatagram(
      {mailbox_, "PC9", 78, "O-old", clock.Now() - ReplayGuard::kWindow.count() - 1000}, kKey));
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Refused(Refusal::Replayed), 1u);
  EXPECT_EQ(Refused(Refusal::Stale), 1u);
  EXPECT_EQ(reader_->Discarded(), 1u);
}

// A copy whose clock lags by more than the window is refused, and told the bus's time so
// that its next datagram is taken.
TEST_F(AccessLoopback, AStaleSenderIsAnsweredWithTheBusClock) {
  Open({kKey, std::nullopt});
  const int lagging = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_port = htons(MailSlotPort(mailbox_));
  own.sin_addr.s_addr = htonl(0x7F000002);
  ASSERT_EQ(::bind(lagging, reinterpret_cast<sockaddr*>(&own), sizeof own), 0);
  timeval wait{5, 0};
  ::setsockopt(lagging, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in to = own;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  BusClock clock;
  // The lag is the window plus one minute, in milliseconds, so every stamp sent here is Stale.
  const std::int64_t lag = ReplayGuard::kWindow.count() + 60'000;
  const auto send = [&](std::uint64_t id, std::int64_t stamp) {
    const std::string payload =
        WrapSignedMailSlotDatagram({mailbox_, "LATE", id, "O-request", stamp}, kKey);
    ASSERT_GE(::sendto(lagging, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to),
              0);
  };
  send(1, clock.Now() - lag);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Refused(Refusal::Stale), 1u);

  std::string answer(2048, '\0');
  const ssize_t size = ::recv(lagging, answer.data(), answer.size(), 0);
  ASSERT_GT(size, 0);
  answer.resize(static_cast<std::size_t>(size));
  // The answer is signed with the same key and carries no datagram, only a send time within five
  // seconds of this clock.
  ASSERT_EQ(CheckSignedMailSlotDatagram(answer, kKey), SignedEnvelopeCheck::Valid);
  const auto envelope = UnwrapSignedMailSlotDatagram(answer);
  ASSERT_TRUE(envelope);
  EXPECT_TRUE(envelope->datagram.empty());
  EXPECT_GE(envelope->sentAt, clock.Now() - 5000);

  // Once more within a few seconds: refused again, but not answered again.
  send(2, clock.Now() - lag);
  EXPECT_TRUE(Drain().empty());
  // ClockAnswers holds back a second answer to the same source, so recv times out after 300 ms and
  // returns below zero.
  timeval brief{0, 300000};
  ::setsockopt(lagging, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
  EXPECT_LT(::recv(lagging, answer.data(), answer.size(), 0), 0);
  ::close(lagging);
}

TEST_F(AccessLoopback, AnEmptySignedDatagramOnlyMovesTheClock) {
  Open({kKey, std::nullopt});
  BusClock clock;
  SendRaw(WrapSignedMailSlotDatagram({mailbox_, "PC9", 5, "", clock.Now()}, kKey));
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(reader_->Discarded(), 1u);
}

TEST_F(AccessLoopback, AllowedHostsKeepOutOtherSourcesButNeverThisHost) {
  Open({"", std::vector<HostNetwork>{{0x0A000000, 8}}});
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-own"));
  // 127.0.0.2 is on loopback but is no address of this host's interfaces.
  SendRaw(WrapMailSlotDatagram({mailbox_, "PC9", 1, "O-outsider"}), 0x7F000002);
  EXPECT_EQ(Drain(), std::vector<std::string>{"O-own"});
  EXPECT_EQ(Refused(Refusal::HostNotAllowed), 1u);
  ASSERT_EQ(observed_.size(), 1u);
  EXPECT_EQ(observed_[0].second, 0x7F000002u);
}

}  // namespace
}  // namespace platform
