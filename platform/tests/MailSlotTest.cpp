/*
 * Tests the mailslot layer: how a mailbox name picks a UDP port, the byte layout of the envelope
 * that wraps each datagram, how the bus scope is chosen from the environment and a settings file,
 * and delivery over loopback. The BusScopeSetting fixture clears NIMBREL_BUS for each test and
 * puts it back afterwards. The LoopbackMailSlot fixture owns one MailSlots object and a reader on
 * a mailbox whose port is free. Its tests write through MailSlots, or send raw bytes the way
 * another program would, and then check what the reader delivers and how many datagrams it
 * discards. Repeated writes are recognised by computer name and write id, which RecentWrites keeps
 * per computer within fixed bounds.
 */
#include "platform/MailSlot.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/MailSlotEnvelope.h"
#include "platform/RecentWrites.h"
#include "platform/SystemIdentity.h"
#include "platform/tests/TestNames.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// --- port -----------------------------------------------------------------------------

TEST(MailSlotPort, IsStableCaseInsensitiveAndInTheTopOfTheDynamicRange) {
  // Peers agree on the port only if the hash never changes: pin the default mailbox.
  EXPECT_EQ(MailSlotPort("TAVIKBOX"), MailSlotPort("tavikbox"));
  EXPECT_EQ(MailSlotPort("TAVIKBOX"), 64337);  // FNV-1a 0xF1439959
  // Two hundred different names must land on at least 191 distinct ports, all at or above 61000,
  // so only a few may collide.
  std::set<std::uint16_t> ports;
  for (int i = 0; i < 200; ++i) {
    const std::uint16_t port = MailSlotPort("BOX" + std::to_string(i));
    EXPECT_GE(port, 61000);
    ports.insert(port);
  }
  EXPECT_GT(ports.size(), 190u);  // names spread over the range
}

// --- envelope -------------------------------------------------------------------------

TEST(MailSlotEnvelope, WrapsAndUnwrapsByteForByte) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded zero byte, so the round trip is checked on a payload that a C
  // string would cut short.
  const std::string datagram = "O\x00z"s;
  const std::string wrapped = WrapMailSlotDatagram({"Box", "PC1", 0x0102030405060708ull, datagram});
  // Expected layout: four header bytes, then each name preceded by a one-byte length, then the
  // write id lowest byte first (0x0102030405060708 becomes 08 07 … 01), then the payload
  // unchanged.
  EXPECT_EQ(wrapped, "NMB\x01"s +
                         "\x03"
                         "Box" +
                         "\x03"
                         "PC1" +
                         "\x08\x07\x06\x05\x04\x03\x02\x01"s + datagram);
  // Unwrapping has to return every field exactly as it was wrapped.
  const auto envelope = UnwrapMailSlotDatagram(wrapped);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->mailbox, "Box");
  EXPECT_EQ(envelope->computer, "PC1");
  EXPECT_EQ(envelope->writeId, 0x0102030405060708ull);
  EXPECT_EQ(envelope->datagram, datagram);
}

TEST(MailSlotEnvelope, RefusesNamesItCannotCarry) {
  // A one-byte length limits each name to 255 bytes. The mailbox must also be non-empty. An empty
  // payload is still accepted, as the last case shows.
  EXPECT_EQ(WrapMailSlotDatagram({"", "PC1", 1, "x"}), "");
  EXPECT_EQ(WrapMailSlotDatagram({std::string(256, 'b'), "PC1", 1, "x"}), "");
  EXPECT_EQ(WrapMailSlotDatagram({"box", std::string(256, 'c'), 1, "x"}), "");
  EXPECT_NE(WrapMailSlotDatagram({std::string(255, 'b'), std::string(255, 'c'), 1, ""}), "");
}

// Each case's name is printed through PrintTo and used by CaseName as the test name.
struct BadEnvelope {
  const char* name;
  std::string payload;
  friend void PrintTo(const BadEnvelope& c, std::ostream* os) { *os << c.name; }
};

class MailSlotEnvelopeRejects : public ::testing::TestWithParam<BadEnvelope> {};

TEST_P(MailSlotEnvelopeRejects, WhatIsNotAnEnvelope) {
  EXPECT_FALSE(UnwrapMailSlotDatagram(GetParam().payload));
}

// The explicit lengths keep the zero bytes that a C string would stop at. OtherVersion differs
// from a well-formed envelope only in the last header byte. EmptyMailBox has zero-length names.
// The PastEnd cases declare a length longer than the bytes that follow. WriteIdCut carries seven
// of the eight id bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailSlotEnvelopeRejects,
    ::testing::Values(BadEnvelope{"Empty", ""}, BadEnvelope{"BareNotifyPacket", "O\x06\x03PC1"},
                      BadEnvelope{"OtherVersion", std::string("NMB\x02\x01"
                                                              "B\x00",
                                                              7) +
                                                      std::string(8, 'i')},
                      BadEnvelope{"MagicOnly", std::string("NMB\x01", 4)},
                      BadEnvelope{"EmptyMailBox",
                                  std::string("NMB\x01\x00\x00", 6) + std::string(8, 'i')},
                      BadEnvelope{"MailBoxPastEnd", std::string("NMB\x01\x09"
                                                                "B",
                                                                6)},
                      BadEnvelope{"ComputerPastEnd", std::string("NMB\x01\x01"
                                                                 "B\x05"
                                                                 "PC",
                                                                 9)},
                      BadEnvelope{"WriteIdCut", std::string("NMB\x01\x01"
                                                            "B\x00"
                                                            "1234567",
                                                            14)}),
    testing::CaseName());

TEST(MailSlotEnvelope, NamesCompareWithoutLetterCase) {
  EXPECT_TRUE(SameSlotName("TavikBox", "TAVIKBOX"));
  EXPECT_FALSE(SameSlotName("TAVIKBOX", "TAVIKBOX2"));
  // Bytes above 0x7F compare exactly, even when they differ by the same bit that separates an
  // ASCII letter's two cases.
  EXPECT_FALSE(SameSlotName("\xC4", "\xE4"));  // only ASCII letters fold
}

// --- scope ----------------------------------------------------------------------------

// Sets or clears NIMBREL_BUS for one test and restores the value ctest gave.
class BusScopeSetting : public ::testing::Test {
 protected:
  // The saved value is restored in TearDown. The variable is unset so each test starts with no
  // override. The process id in the file name keeps test processes that run side by side from
  // sharing a file, and the file exists only after WriteSettings.
  void SetUp() override {
    if (const char* value = std::getenv("NIMBREL_BUS"))
      saved_ = value;
    ::unsetenv("NIMBREL_BUS");
    settings_ = std::filesystem::temp_directory_path() /
                ("bus-scope-" + std::to_string(::getpid()) + ".ini");
  }
  // The settings file is removed even when the test never wrote it, in which case remove simply
  // reports that nothing was there.
  void TearDown() override {
    if (saved_)
      ::setenv("NIMBREL_BUS", saved_->c_str(), 1);
    else
      ::unsetenv("NIMBREL_BUS");
    std::filesystem::remove(settings_);
  }
  void WriteSettings(const std::string& text) { std::ofstream(settings_) << text; }

  std::optional<std::string> saved_;
  std::filesystem::path settings_;
};

TEST_F(BusScopeSetting, DefaultsToLoopback) {
  EXPECT_EQ(ReadBusScope(settings_), BusScope::Loopback);  // no file
  WriteSettings("[Configuration]\nAsServer=1\n");
  EXPECT_EQ(ReadBusScope(settings_), BusScope::Loopback);  // no [Bus]
}

TEST_F(BusScopeSetting, SettingsFileChoosesLan) {
  // Section and key match regardless of letter case, and blanks around the equals sign are
  // allowed.
  WriteSettings("[bus]\nscope = LAN\n");
  EXPECT_EQ(ReadBusScope(settings_), BusScope::Lan);
}

TEST_F(BusScopeSetting, EnvironmentWinsOverTheSettingsFile) {
  // The file asks for LAN, but the environment value is the one that counts.
  WriteSettings("[Bus]\nScope=lan\n");
  ::setenv("NIMBREL_BUS", "loopback", 1);
  EXPECT_EQ(ReadBusScope(settings_), BusScope::Loopback);
}

TEST_F(BusScopeSetting, AnUnknownValueNeverWidensTheScope) {
  ::setenv("NIMBREL_BUS", "everywhere", 1);
  EXPECT_EQ(ReadBusScope(settings_), BusScope::Loopback);
  ::unsetenv("NIMBREL_BUS");
  WriteSettings("[Bus]\nScope=lan-ish\n");
  EXPECT_EQ(ReadBusScope(settings_), BusScope::Loopback);
}

// --- UDP on loopback ------------------------------------------------------------------

// One mailslot system with a mailbox of its own. Other test processes may run at the same
// time, so the mailbox name is tried with suffixes until its port is free.
class LoopbackMailSlot : public ::testing::Test {
 protected:
  // Create returns null while another holder has the name's port. The test name, process id and
  // attempt number give up to 100 different names to try.
  void SetUp() override {
    slots_ = CreateUdpMailSlots(BusScope::Loopback);
    const std::string stem =
        std::string("T") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (int attempt = 0; !reader_ && attempt < 100; ++attempt) {
      mailbox_ = stem + std::to_string(::getpid()) + "_" + std::to_string(attempt);
      reader_ = slots_->Create(mailbox_);
    }
    ASSERT_TRUE(reader_) << "no free mailbox port";
  }

  // The next datagram, waiting up to ten seconds for it (the machine may be loaded).
  std::optional<std::string> Next() {
    // 2000 polls of at most 5 ms each give the ten-second limit.
    for (int i = 0; i < 2000; ++i) {
      if (auto datagram = reader_->Read())
        return datagram->bytes;
      reader_->WaitForDatagram(5ms);
    }
    return std::nullopt;
  }

  // Sends raw bytes to the mailbox's port, as a foreign program would.
  void SendRaw(const std::string& bytes) {
    // The bytes go out without an envelope, so the reader sees exactly what is sent here.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // The port comes from the same name hash the reader bound to.
    to.sin_port = htons(MailSlotPort(mailbox_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_GE(
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        0);
    ::close(fd);
  }

  std::unique_ptr<MailSlots> slots_;
  std::string mailbox_;
  std::unique_ptr<MailSlotReader> reader_;
};

TEST_F(LoopbackMailSlot, BroadcastReachesTheWritersOwnMailBox) {
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-broadcast"));
  EXPECT_EQ(Next(), "O-broadcast");
  // Right after the first copy has been read, nothing else is waiting.
  EXPECT_FALSE(reader_->Read());  // one copy only
}

TEST_F(LoopbackMailSlot, ADatagramTellsTheAddressItCameFrom) {
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-whence"));
  // The empty loop only waits until a datagram is ready, for up to ten seconds.
  for (int i = 0; i < 2000 && !reader_->WaitForDatagram(5ms); ++i) {
  }
  auto datagram = reader_->Read();
  ASSERT_TRUE(datagram);
  // The address is compared with the host-order constant, so source holds the address in host byte
  // order.
  EXPECT_EQ(datagram->source, INADDR_LOOPBACK);
}

TEST_F(LoopbackMailSlot, MailBoxNamesIgnoreLetterCaseOnTheWire) {
  // The lowercase name hashes to the same port and passes the reader's name check, because both
  // ignore letter case.
  std::string lower = mailbox_;
  for (char& ch : lower)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  ASSERT_TRUE(slots_->Write("*", lower, "O-lower"));
  EXPECT_EQ(Next(), "O-lower");
}

TEST_F(LoopbackMailSlot, UnicastToThisComputerArrives) {
  ASSERT_FALSE(ComputerName().empty());
  // The computer's own name and "." both address this host, and the datagrams arrive in the order
  // they were written.
  ASSERT_TRUE(slots_->Write(ComputerName(), mailbox_, "O-by-name"));
  ASSERT_TRUE(slots_->Write(".", mailbox_, "O-dot"));
  EXPECT_EQ(Next(), "O-by-name");
  EXPECT_EQ(Next(), "O-dot");
}

TEST_F(LoopbackMailSlot, AnUnknownComputerLosesTheDatagram) {
  // Write returns false when a name does not resolve or is empty, so the caller learns the
  // datagram went nowhere.
  EXPECT_FALSE(slots_->Write("no-such-computer-x7", mailbox_, "O-lost"));
  EXPECT_FALSE(slots_->Write("", mailbox_, "O-lost"));
  // A name that resolves off this host is not used in loopback scope either.
  EXPECT_FALSE(slots_->Write("192.0.2.1", mailbox_, "O-lost"));
  // Waiting 50 ms confirms that none of the three writes reached the port.
  EXPECT_FALSE(reader_->WaitForDatagram(50ms));
}

TEST_F(LoopbackMailSlot, ASecondHolderCannotCreateButStillWrites) {
  // The port is already held, so this MailSlots object, a second one in loopback scope and one in
  // LAN scope all fail to create the mailbox.
  EXPECT_FALSE(slots_->Create(mailbox_));
  auto otherProcessLike = CreateUdpMailSlots(BusScope::Loopback);
  EXPECT_FALSE(otherProcessLike->Create(mailbox_));
  EXPECT_FALSE(CreateUdpMailSlots(BusScope::Lan)->Create(mailbox_));
  // Writing needs no mailbox of its own, so the second holder can still reach the first holder's
  // reader.
  ASSERT_TRUE(otherProcessLike->Write("*", mailbox_, "O-from-second"));
  EXPECT_EQ(Next(), "O-from-second");
}

TEST_F(LoopbackMailSlot, ForeignDatagramsAndOtherMailBoxesOnThePortAreDiscarded) {
  // Another mailbox name that hashes to the same port.
  std::string twin;
  // Tries twin0, twin1 and so on until a name shares the mailbox's port without being the same
  // name under case folding.
  for (int i = 0; twin.empty(); ++i)
    if (std::string name = "twin" + std::to_string(i);
        MailSlotPort(name) == MailSlotPort(mailbox_) && !SameSlotName(name, mailbox_))
      twin = name;
  // The port receives three datagrams the reader must drop: bytes that are not an envelope, an
  // envelope for another mailbox, and a header whose name length runs past the end.
  SendRaw("O-foreign protocol");
  SendRaw(WrapMailSlotDatagram({twin, "PC9", 7, "O-twin"}));
  SendRaw(std::string("NMB\x01\x60", 5));  // a length past the end
  ASSERT_TRUE(slots_->Write("*", mailbox_, "O-mine"));
  EXPECT_EQ(Next(), "O-mine");
  // Only the mailbox's own write is delivered, and each of the three is counted as discarded.
  EXPECT_EQ(reader_->Discarded(), 3u);
}

TEST_F(LoopbackMailSlot, ASecondCopyOfOneWriteIsDeliveredOnce) {
  // The same envelope is sent twice with write id 42 from PC9, so the second copy repeats an id
  // already seen. Id 43 is new.
  const std::string wrapped = WrapMailSlotDatagram({mailbox_, "PC9", 42, "O-twice"});
  SendRaw(wrapped);
  SendRaw(wrapped);
  SendRaw(WrapMailSlotDatagram({mailbox_, "PC9", 43, "O-next"}));
  EXPECT_EQ(Next(), "O-twice");
  EXPECT_EQ(Next(), "O-next");
  // Only the repeated copy is discarded.
  EXPECT_EQ(reader_->Discarded(), 1u);
}

TEST_F(LoopbackMailSlot, WriteIdsOfOtherComputersNeverSuppressAWrite) {
  // A host that has seen PC9's ids sends ahead under them, in its own name and in names
  // that differ only in letter case from each other: PC9's own writes still arrive.
  SendRaw(WrapMailSlotDatagram({mailbox_, "EVIL", 42, "O-evil"}));
  SendRaw(WrapMailSlotDatagram({mailbox_, "PC9", 42, "O-pc9"}));
  SendRaw(WrapMailSlotDatagram({mailbox_, "pc9", 42, "O-pc9-again"}));
  EXPECT_EQ(Next(), "O-evil");
  EXPECT_EQ(Next(), "O-pc9");
  // This is false when nothing arrives within 50 ms or when what arrives is not delivered.
  EXPECT_FALSE(reader_->WaitForDatagram(50ms) && reader_->Read());
  EXPECT_EQ(reader_->Discarded(), 1u);
}

TEST(MailSlotWriteIds, CannotBeForeseenFromEarlierOnes) {
  // A plain socket in place of a reader sees the envelopes as a host on the LAN does.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string mailbox;
  // The bind is retried under the next name until its port is free, and that name becomes the
  // mailbox the writes go to.
  for (int attempt = 0; attempt < 100 && mailbox.empty(); ++attempt) {
    const std::string name =
        "TWRITEIDS" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    address.sin_port = htons(MailSlotPort(name));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
      mailbox = name;
  }
  ASSERT_FALSE(mailbox.empty()) << "no free mailbox port";
  const auto slots = CreateUdpMailSlots(BusScope::Loopback);
  std::vector<std::uint64_t> ids;
  char buffer[512];
  // Thirty-two broadcasts, each received whole by the plain socket and unwrapped to read its write
  // id.
  for (int i = 0; i < 32; ++i) {
    ASSERT_TRUE(slots->Write("*", mailbox, "O"));
    const ssize_t size = ::recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(size, 0);
    auto envelope = UnwrapMailSlotDatagram(std::string_view(buffer, size));
    ASSERT_TRUE(envelope);
    ids.push_back(envelope->writeId);
  }
  ::close(fd);
  // The ids are unsigned, so a decrease wraps to a huge difference and never counts as a step. One
  // chance step is tolerated.
  int steps = 0;  // neighbouring ids one apart, as a counter would give
  for (std::size_t i = 1; i < ids.size(); ++i)
    steps += ids[i] - ids[i - 1] == 1;
  EXPECT_LT(steps, 2);
  // No two of the 32 ids may be equal.
  EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(RecentWrites, RemembersEachComputersOwnIdsWithinBounds) {
  RecentWrites recent;
  // A repeat is recognised regardless of the letter case of the computer name, while another
  // computer's equal id is new.
  EXPECT_TRUE(recent.FirstSight("PC1", 7));
  EXPECT_FALSE(recent.FirstSight("pc1", 7));
  EXPECT_TRUE(recent.FirstSight("PC2", 7));
  // A flood under one name pushes out only that name's ids.
  for (std::uint64_t id = 1000; id < 1000 + 10 * RecentWrites::kIdsPerComputer; ++id)
    ASSERT_TRUE(recent.FirstSight("FLOOD", id));
  // FLOOD's ten rounds of ids have not pushed out PC1's id 7.
  EXPECT_FALSE(recent.FirstSight("PC1", 7));
  EXPECT_TRUE(recent.FirstSight("FLOOD", 1000)) << "its oldest ids are forgotten";
  // Invented names fill the table only up to its bound, forgetting the quietest first.
  for (std::size_t i = 0; i < 2 * RecentWrites::kComputers; ++i)
    recent.FirstSight("NAME" + std::to_string(i), 1);
  // Twice as many names as the bound still leave exactly kComputers entries.
  EXPECT_EQ(recent.ComputerCount(), RecentWrites::kComputers);
  // PC1 has been pushed out by the later names, so its id 7 counts as new again.
  EXPECT_TRUE(recent.FirstSight("PC1", 7));
}

TEST_F(LoopbackMailSlot, ABurstWaitsInTheReceiveBufferInOrder) {
  // Written before anything is read, as when the main thread is busy for a while.
  constexpr int kBurst = 3000;
  // About 3000 datagrams of roughly 64 payload bytes each, plus their envelopes, wait in the
  // socket before any read. The failure message gives the first index that did not arrive.
  for (int i = 0; i < kBurst; ++i)
    ASSERT_TRUE(slots_->Write("*", mailbox_, "O" + std::to_string(i) + std::string(60, '.')));
  for (int i = 0; i < kBurst; ++i) {
    auto datagram = Next();
    ASSERT_TRUE(datagram) << "lost after " << i;
    ASSERT_EQ(*datagram, "O" + std::to_string(i) + std::string(60, '.'));
  }
}

TEST_F(LoopbackMailSlot, LargeDatagramsPassWholeAndOversizedOnesAreRefused) {
  // A 60000-byte payload plus its envelope still fits in one UDP datagram and is delivered in one
  // piece.
  const std::string large(60000, 'P');
  ASSERT_TRUE(slots_->Write("*", mailbox_, large));
  EXPECT_EQ(Next(), large);
  // 65500 bytes plus at least 15 envelope bytes go past the 65507-byte limit on a UDP payload over
  // IPv4, so Write reports failure.
  EXPECT_FALSE(slots_->Write("*", mailbox_, std::string(65500, 'P')));
}

TEST_F(LoopbackMailSlot, InvalidMailBoxNamesAreRefused) {
  // Names are checked the same way the envelope checks them: empty or longer than 255 bytes is
  // refused.
  EXPECT_FALSE(slots_->Create(""));
  EXPECT_FALSE(slots_->Create(std::string(256, 'b')));
  EXPECT_FALSE(slots_->Write("*", "", "O"));
}

}  // namespace
}  // namespace platform
