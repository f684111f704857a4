/*
 * Tests the text form of compressed data and of objects. CompressText writes one zlib stream as
 * base64 broken into lines, DecompressText reverses it and refuses output above
 * kMaxDecompressedSize, and CompressTextIfShorter answers whether that text beats the raw bytes.
 * ObjectToText and TextToObject carry persistent objects through the same text, plain or
 * compressed. Damaged, oversize and unsupported input is expected to raise read, write, convert or
 * class-not-found errors.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/Exceptions.h"
#include "base/objects/Persistence.h"
#include "base/objects/StoredStrList.h"
#include "base/objects/tests/PersistenceTestSupport.h"
#include "ipc/IpcTexts.h"
#include "ipc/LineBase64.h"
#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
#include "ipc/ZlibStreams.h"
#include "platform/tests/TestNames.h"

namespace ipc {
namespace {

using base::testing::Hex;
using base::testing::ToHex;

// The bytes are fixed per seed, so failures repeat; they cover all 256 values and barely compress.
std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

TEST(CompressTextTest, IsTheLineBrokenTextOfOneDefaultLevelZlibStream) {
  EXPECT_EQ(DecodeBase64Lines(CompressText("")), Hex("78 9C 03 00 00 00 00 01"));
  EXPECT_EQ(CompressText(""), "eJwDAAAAAAE=");
  EXPECT_EQ(ToHex(DecodeBase64Lines(CompressText("abc"))), "78 9C 4B 4C 4A 06 00 02 4D 01 27");
}

TEST(CompressTextTest, BreaksLongStreamsIntoLines) {
  const std::string text = CompressText(RandomBytes(1000, 1));
  ASSERT_GT(text.size(), 1000u);
  // 57 stream bytes make 76 base64 characters, so the first line break sits at offset 76.
  EXPECT_EQ(text.substr(76, 2), "\r\n");
  EXPECT_EQ(text.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n"),
            std::string::npos);
}

struct RoundTripCase {
  std::string name;
  std::string bytes;
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class CompressRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CompressRoundTripTest, DecompressGivesTheBytesBack) {
  EXPECT_EQ(DecompressText(CompressText(GetParam().bytes)), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompressRoundTripTest,
    ::testing::Values(RoundTripCase{"Empty", std::string()}, RoundTripCase{"OneByte", "a"},
                      RoundTripCase{"Xs16384", std::string(16384, 'x')},
                      RoundTripCase{"Xs16385", std::string(16385, 'x')},
                      RoundTripCase{"Zeros60000", std::string(60000, '\0')},
                      RoundTripCase{"Random40000", RandomBytes(40000, 2)},
                      RoundTripCase{"Random49153", RandomBytes(16384 * 3 + 1, 3)}),
    platform::testing::CaseName());

TEST(DecompressTextTest, AcceptsUpToWhatOneDatagramCarriesAndRefusesMore) {
  // The bound is of the order of the largest plain datagram, not of megabytes.
  EXPECT_GE(kMaxDecompressedSize, 65507u);
  EXPECT_LE(kMaxDecompressedSize, 65536u);
  const std::string limit(kMaxDecompressedSize, 'z');
  EXPECT_EQ(DecompressText(CompressText(limit)).size(), kMaxDecompressedSize);
  EXPECT_THROW(DecompressText(CompressText(limit + "z")), base::EReadError);
}

TEST(DecompressTextTest, ABombStopsAtTheBoundWithoutInflatingTheRest) {
  // 16 MiB of zeros compress into about 22 KB of text: one datagram.
  const std::string bomb = CompressText(std::string(std::size_t{16} << 20, '\0'));
  ASSERT_LT(bomb.size(), 30000u);
  EXPECT_THROW(DecompressText(bomb), base::EReadError);
  // Inflate takes the bound directly; with 1000 it stops long before reaching 16 MiB.
  EXPECT_THROW(Inflate(DecodeBase64Lines(bomb), 1000), base::EReadError);
}

TEST(ObjectToTextTest, RefusesAnObjectNoReceiverWouldAccept) {
  base::TStoredStrList list;
  // One string of kMaxDecompressedSize bytes pushes the object stream past what DecompressText
  // accepts, so it is refused even though it would compress well.
  list.AddObject(std::string(kMaxDecompressedSize, 'a'), nullptr);
  EXPECT_THROW(ObjectToText(&list, true), base::EWriteError);
}

TEST(DecompressTextTest, IgnoresBytesAfterTheStreamEnd) {
  // The two trailing bytes follow the complete 'abc' stream from above and are dropped.
  EXPECT_EQ(DecompressText(EncodeBase64Lines(Hex("78 9C 4B 4C 4A 06 00 02 4D 01 27 FF FF"))),
            "abc");
}

struct DamagedCase {
  std::string name;
  std::string text;
  friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

class DecompressDamagedTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DecompressDamagedTest, RaisesAReadError) {
  EXPECT_THROW(DecompressText(GetParam().text), base::EReadError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecompressDamagedTest,
    ::testing::Values(DamagedCase{"NotZlib", EncodeBase64Lines("plain text, not compressed")},
                      DamagedCase{"WrongChecksum",
                                  EncodeBase64Lines(Hex("78 9C 4B 4C 4A 06 00 02 4D 01 28"))},
                      DamagedCase{"EndsEarly", EncodeBase64Lines(Hex("78 9C 4B 4C 4A 06 00"))},
                      DamagedCase{"HeaderOnly", EncodeBase64Lines(Hex("78 9C"))},
                      DamagedCase{"IncompleteBase64Group", "eJwDAAAAAAE"}),
    platform::testing::CaseName());

// The packet asks only whether the text would be shorter; the answer must be the one
// the whole text gives.
TEST(CompressTextIfShorterTest, AgreesWithComparingTheWholeText) {
  std::mt19937 random(4);
  // The step grows with the length: 1 up to 49, then 2 from 50, so short lengths are covered
  // densely.
  for (std::size_t length = 0; length < 700; length += 1 + length / 50) {
    for (int alphabet : {2, 10, 60, 256}) {
      std::string bytes(length, '\0');
      for (char& c : bytes) {
        // Small alphabets compress well and the 256-letter one hardly at all, so both answers
        // occur.
        c = static_cast<char>('0' + random() % alphabet);
      }
      const std::string text = CompressText(bytes);
      const std::optional<std::string> shorter = CompressTextIfShorter(bytes);
      if (text.size() < bytes.size()) {
        ASSERT_TRUE(shorter.has_value()) << length << " " << alphabet;
        EXPECT_EQ(*shorter, text);
      } else {
        EXPECT_FALSE(shorter.has_value()) << length << " " << alphabet;
      }
    }
  }
}

// A zlib stream of 112 bytes (112 = 55 modulo 57) fills its last line with a padded
// group, so its text is 152 characters and two CR LF pairs: 156, not shorter than a
// 155-byte payload, which therefore goes out plain.
TEST(CompressTextIfShorterTest, AFullPaddedLastLineCountsItsLineBreak) {
  constexpr std::size_t kPayload = 155;
  bool found = false;
  // Random prefix lengths are tried until one gives a stream length where only the final CR LF
  // tips the comparison.
  for (std::size_t random = 0; random <= kPayload && !found; ++random) {
    std::string bytes = RandomBytes(random, 5) + std::string(kPayload - random, 'x');
    const std::size_t stream = DecodeBase64Lines(CompressText(bytes)).size();
    // Only streams ending in a full last line, 55 or 56 modulo 57 bytes, whose padded group
    // completes 76 characters, get that final line break.
    if (stream % 57 != 55 && stream % 57 != 56) {
      continue;
    }
    // For a stream of 112 bytes, 152 characters plus 2 for its one full line gives 154, below 155,
    // while counting a break after every 19 groups gives 156, not below; so this length is kept.
    if ((stream + 2) / 3 * 4 + stream / 57 * 2 >= kPayload ||
        (stream + 2) / 3 * 4 + (stream + 2) / 3 / 19 * 2 < kPayload) {
      continue;  // not a length where the last line break decides
    }
    found = true;
    const std::string text = CompressText(bytes);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_GE(text.size(), kPayload);
    EXPECT_FALSE(CompressTextIfShorter(bytes).has_value()) << stream;
  }
  ASSERT_TRUE(found) << "no payload made a stream whose line break decides";
}

class ObjectTextTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUnits(); }
};

TEST_F(ObjectTextTest, NoObjectIsTheEmptyTextAndBack) {
  EXPECT_EQ(ObjectToText(nullptr, true), "");
  EXPECT_EQ(ObjectToText(nullptr, false), "");
  // Empty text and text of only a line break both mean no object.
  EXPECT_EQ(TextToObject("", true), nullptr);
  EXPECT_EQ(TextToObject("\r\n", false), nullptr);
}

TEST_F(ObjectTextTest, PlainFormIsTheObjectStreamInBase64) {
  TNotifyPacket packet;
  packet.MsgId = 100;
  const std::string text = ObjectToText(&packet, false);
  EXPECT_EQ(ToHex(DecodeBase64Lines(text)), ToHex(Hex("54 50 46 30 0D") + "TNotifyPacket" +
                                                  Hex("00 05") + "MsgId" + Hex("02 64 00 00")));
  auto back = base::DowncastOwned<TNotifyPacket>(TextToObject(text, false));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->MsgId, 100);
}

TEST_F(ObjectTextTest, CompressedFormRoundTrips) {
  TNotifyPacket packet;
  packet.MSG = std::string(5000, 'm');
  packet.UserName = "bob";
  const std::string text = ObjectToText(&packet, true);
  // 5000 repeated bytes shrink to under 200 characters in the compressed form.
  EXPECT_LT(text.size(), 200u);
  auto back = base::DowncastOwned<TNotifyPacket>(TextToObject(text, true));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->MSG, packet.MSG);
  EXPECT_EQ(back->UserName, "bob");
}

TEST_F(ObjectTextTest, AGivenReaderReadsTheDecodedBytes) {
  std::string seen;
  auto object = TextToObject(EncodeBase64Lines("raw bytes"), false, [&](base::TStream& stream) {
    // The reader gets the decoded bytes as a stream and reads all that remains; returning null
    // makes TextToObject give null.
    seen.resize(static_cast<std::size_t>(stream.Size() - stream.Position()));
    stream.ReadBuffer(seen.data(), seen.size());
    return std::unique_ptr<base::TObject>();
  });
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(seen, "raw bytes");
}

TEST_F(ObjectTextTest, UnregisteredClassIsAnError) {
  const std::string stream = Hex("54 50 46 30 06") + "TNoSuch" + Hex("00 00 00");
  // For the same stream, GetObj on a packet gives null, but TextToObject throws because the class
  // name is not registered.
  EXPECT_THROW(TextToObject(EncodeBase64Lines(stream), false), base::EClassNotFound);
}

class TPlainPersistent : public base::TPersistent {
  NIMBREL_CLASS(TPlainPersistent, base::TPersistent)
};

TEST_F(ObjectTextTest, OtherClassesRaiseTheStringTableText) {
  TPlainPersistent object;
  try {
    // TPlainPersistent is a persistent class the conversion does not support, and the message from
    // the string table names it.
    ObjectToText(&object, true);
    FAIL() << "no error";
  } catch (const base::EConvertError& error) {
    EXPECT_EQ(error.Message(), "对象～文本转换：不支持的类(TPlainPersistent)");
  }
}

}  // namespace
}  // namespace ipc
