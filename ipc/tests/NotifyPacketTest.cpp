/*
 * Tests the wire text of TNotifyPacket. SaveToText writes eight values as a tagged payload, marked
 * 'O' when sent plain, or 'P' followed by the CompressText form when that is strictly shorter;
 * LoadFromText reads either back. The cases pin the exact bytes, the integer and string widths
 * chosen by value, the conversion of strings between the local code page and UTF-8, the size bound
 * shared with DecompressText, and which malformed bodies raise EReadError. Later tests carry a
 * whole packet as an object in another packet's OBJ field, which needs the units started.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

#include "base/AppPaths.h"
#include "base/Exceptions.h"
#include "base/objects/tests/PersistenceTestSupport.h"
#include "ipc/LineBase64.h"
#include "ipc/NotifyPacket.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
#include "platform/CodePage.h"
#include "platform/tests/TestNames.h"

namespace ipc {
namespace {

using base::testing::Hex;
using base::testing::ToHex;

// The example packet: from PC1, user bob, program app, process 1234, every machine,
// code 4132, text PC1, no object.
void FillExample(TNotifyPacket& packet) {
  packet.Dispatcher = "PC1";
  packet.UserName = "bob";
  packet.PrgName = "app";
  packet.ProcessId = 1234;
  packet.MsgId = 4132;
  packet.MSG = "PC1";
}

// The eight values in payload order are Dispatcher, UserName, PrgName, ProcessId, Receiver, MsgId,
// MSG and OBJ. The empty Receiver and OBJ take two bytes each, so 5+5+5+3+2+3+5+2 gives the 30
// bytes checked below.
const std::string kExamplePayload =
    Hex("06 03 50 43 31 | 06 03 62 6F 62 | 06 03 61 70 70 | 03 D2 04 | 06 00 | 03 24 10 |"
        "06 03 50 43 31 | 06 00");

void ExpectSamePacket(const TNotifyPacket& a, const TNotifyPacket& b) {
  EXPECT_EQ(a.Receiver, b.Receiver);
  EXPECT_EQ(a.Dispatcher, b.Dispatcher);
  EXPECT_EQ(a.MsgId, b.MsgId);
  EXPECT_EQ(a.UserName, b.UserName);
  EXPECT_EQ(a.ProcessId, b.ProcessId);
  EXPECT_EQ(a.MSG, b.MSG);
  EXPECT_EQ(a.OBJ, b.OBJ);
  EXPECT_EQ(a.PrgName, b.PrgName);
}

// The payload of a wire text in either form.
std::string PayloadOf(const std::string& wire) {
  // 'P' marks a compressed body; any other first character leaves the rest as the plain payload.
  return wire[0] == 'P' ? DecompressText(wire.substr(1)) : wire.substr(1);
}

// Printable ASCII that does not compress (seven random bits per byte).
std::string Incompressible(std::size_t count) {
  // Seeding by the length gives each length the same text on every run. 0x21 plus 0 to 93 spans
  // '!' to '~'.
  std::mt19937 random(static_cast<unsigned>(count));
  std::string text(count, '\0');
  for (char& c : text) {
    c = static_cast<char>(0x21 + random() % 94);
  }
  return text;
}

TEST(NotifyPacketWireTest, ExampleIsMarkerOAndThirtyPayloadBytes) {
  ASSERT_EQ(kExamplePayload.size(), 30u);
  TNotifyPacket packet;
  FillExample(packet);
  EXPECT_EQ(ToHex(packet.SaveToText()), ToHex("O" + kExamplePayload));
}

struct ValueCase {
  std::string name;
  std::function<void(TNotifyPacket&)> fill;
  std::string payload;  // hex of the whole payload
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class NotifyPacketValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NotifyPacketValueTest, WritesWholePayloadAndReadsItBack) {
  TNotifyPacket packet;
  GetParam().fill(packet);
  const std::string wire = packet.SaveToText();
  EXPECT_EQ(ToHex(wire), ToHex("O" + Hex(GetParam().payload)));
  TNotifyPacket back;
  back.LoadFromText(wire);
  ExpectSamePacket(back, packet);
}

// Hex of the eight values where only the named ones differ from an empty packet.
constexpr const char* kEmptyPayload = "06 00 06 00 06 00 02 00 06 00 02 00 06 00 06 00";

// A code of -128 still fits one byte, 4132 needs the two-byte tag, and -32769 needs the four-byte
// tag. A process id above 0x7FFFFFFF no longer fits a signed 32-bit integer and is written with
// tag 13 and eight bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotifyPacketValueTest,
    ::testing::Values(
        ValueCase{"EmptyPacket", [](TNotifyPacket&) {}, kEmptyPayload},
        ValueCase{"CodeFitsOneByte", [](TNotifyPacket& p) { p.MsgId = 100; },
                  "06 00 06 00 06 00 02 00 06 00 02 64 06 00 06 00"},
        ValueCase{"NegativeCodeFitsOneByte", [](TNotifyPacket& p) { p.MsgId = -128; },
                  "06 00 06 00 06 00 02 00 06 00 02 80 06 00 06 00"},
        ValueCase{"CodeNeedsTwoBytes", [](TNotifyPacket& p) { p.MsgId = 4132; },
                  "06 00 06 00 06 00 02 00 06 00 03 24 10 06 00 06 00"},
        ValueCase{"CodeNeedsFourBytes", [](TNotifyPacket& p) { p.MsgId = -32769; },
                  "06 00 06 00 06 00 02 00 06 00 04 FF 7F FF FF 06 00 06 00"},
        ValueCase{"ProcessIdAtTheSignedLimit", [](TNotifyPacket& p) { p.ProcessId = 0x7FFFFFFF; },
                  "06 00 06 00 06 00 04 FF FF FF 7F 06 00 02 00 06 00 06 00"},
        ValueCase{"ProcessIdAboveTheSignedLimit",
                  [](TNotifyPacket& p) { p.ProcessId = 0x80000000; },
                  "06 00 06 00 06 00 13 00 00 00 80 00 00 00 00 06 00 02 00 06 00 06 00"},
        ValueCase{"LargestProcessId", [](TNotifyPacket& p) { p.ProcessId = 0xFFFFFFFF; },
                  "06 00 06 00 06 00 13 FF FF FF FF 00 00 00 00 06 00 02 00 06 00 06 00"},
        ValueCase{"EveryStringInPayloadOrder",
                  [](TNotifyPacket& p) {
                    // Each string gets its own letter, so its place in the payload can be read
                    // from the hex.
                    p.Dispatcher = "D";
                    p.UserName = "U";
                    p.PrgName = "P";
                    p.Receiver = "R";
                    p.MSG = "M";
                    p.OBJ = "O";
                  },
                  "06 01 44 06 01 55 06 01 50 02 00 06 01 52 02 00 06 01 4D 06 01 4F"},
        ValueCase{"Utf8TextAsTag14", [](TNotifyPacket& p) { p.MSG = "\xC3\xA4"; },
                  "06 00 06 00 06 00 02 00 06 00 02 00 14 02 00 00 00 C3 A4 06 00"}),
    platform::testing::CaseName());

// 255 bytes keep the one-byte length after tag 06, while 256 switch to tag 0C with a four-byte
// little-endian length. Incompressible text keeps the wire plain, so the bytes can be compared
// directly.
TEST(NotifyPacketWireTest, StringsSwitchToTheFourByteLengthAbove255Bytes) {
  for (std::size_t length : {255u, 256u}) {
    TNotifyPacket packet;
    packet.MSG = Incompressible(length);
    const std::string wire = packet.SaveToText();
    const std::string head = length == 255 ? Hex("06 FF") : Hex("0C 00 01 00 00");
    EXPECT_EQ(ToHex(wire), ToHex("O" + Hex("06 00 06 00 06 00 02 00 06 00 02 00") + head +
                                 packet.MSG + Hex("06 00")))
        << length;
  }
}

// Keeps the system code page a test sets from leaking into other tests.
class CodePageTest : public ::testing::Test {
 protected:
  // TearDown runs also after a failed assertion, so the code page set in a test does not reach
  // later tests.
  void TearDown() override { platform::SetSystemCodePage(""); }
};

TEST_F(CodePageTest, GbkTextTravelsAsUtf8AndComesBackInGbk) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  TNotifyPacket packet;
  packet.MSG = "\xD6\xD0\xCE\xC4";  // "中文" in GBK
  const std::string wire = packet.SaveToText();
  // The four GBK bytes become six UTF-8 bytes under tag 14, whose length field is four bytes wide.
  EXPECT_EQ(ToHex(wire), ToHex("O" + Hex("06 00 06 00 06 00 02 00 06 00 02 00"
                                         "14 06 00 00 00 E4 B8 AD E6 96 87 06 00")));
  TNotifyPacket back;
  back.LoadFromText(wire);
  EXPECT_EQ(ToHex(back.MSG), "D6 D0 CE C4");
}

TEST_F(CodePageTest, Utf8FromThePeerArrivesInTheLocalCodePage) {
  ASSERT_TRUE(platform::SetSystemCodePage("GBK"));
  TNotifyPacket back;
  // Three UTF-8 bytes from the peer arrive as the first two GBK bytes of the earlier test.
  back.LoadFromText("O" + Hex("06 00 06 00 06 00 02 00 06 00 02 00 14 03 00 00 00 E4 B8 AD 06 00"));
  EXPECT_EQ(ToHex(back.MSG), "D6 D0");
}

TEST(NotifyPacketWireTest, BytesThatAreNoTextArriveUnchanged) {
  TNotifyPacket packet;
  // Bytes that are not valid UTF-8 make the round trip unchanged instead of being replaced.
  packet.MSG = "\xFF\xFE not UTF-8";
  TNotifyPacket back;
  back.LoadFromText(packet.SaveToText());
  EXPECT_EQ(back.MSG, packet.MSG);
}

TEST(NotifyPacketWireTest, CompressedFormWhenItsTextIsShorter) {
  TNotifyPacket packet;
  FillExample(packet);
  packet.MSG.clear();
  // 120 bytes of repeated digits make the 'P' text below shorter than 'O' plus the payload.
  for (int i = 0; i < 12; ++i) {
    packet.MSG += "0123456789";
  }
  const std::string wire = packet.SaveToText();
  EXPECT_EQ(wire, "PeJxjYw5wNmRjTspPYmNOLChgvsTCxsCsIsBWYWBoZGxiamZuYUlfFhsDAJTsHYo=");
  TNotifyPacket back;
  back.LoadFromText(wire);
  ExpectSamePacket(back, packet);
}

TEST(NotifyPacketWireTest, PlainFormWhenTheCompressedTextIsEquallyLong) {
  TNotifyPacket packet;
  FillExample(packet);
  // 37 characters make the compressed text exactly as long as the payload. A tie goes out plain,
  // so compression is chosen only when it is strictly shorter.
  packet.MSG = "0123456789012345678901234567890123456";
  const std::string payload = PayloadOf(packet.SaveToText());
  ASSERT_EQ(CompressText(payload).size(), payload.size());
  EXPECT_EQ(packet.SaveToText(), "O" + payload);

  packet.MSG += "7";  // one byte more, the same compressed length
  EXPECT_EQ(packet.SaveToText()[0], 'P');
}

TEST(NotifyPacketWireTest, FormFollowsTheLengthsForManySizes) {
  TNotifyPacket packet;
  FillExample(packet);
  // Lengths 0, 7, ..., 595, half random and half repeated, exercise both forms against the same
  // rule.
  for (int length = 0; length < 600; length += 7) {
    packet.MSG =
        Incompressible(static_cast<std::size_t>(length / 2)) + std::string(length / 2, 'x');
    const std::string wire = packet.SaveToText();
    const std::string payload = PayloadOf(wire);
    const std::string compressed = CompressText(payload);
    EXPECT_EQ(wire, compressed.size() < payload.size() ? "P" + compressed : "O" + payload)
        << length;
  }
}

TEST(NotifyPacketWireTest, CompressedBodyWithLineBreaksDecodes) {
  TNotifyPacket packet;
  FillExample(packet);
  // 2000 spaces make compression win, and the random ends keep the compressed text long enough to
  // need line breaks.
  packet.MSG = Incompressible(200) + std::string(2000, ' ') + Incompressible(100);
  const std::string wire = packet.SaveToText();
  ASSERT_EQ(wire[0], 'P');
  ASSERT_NE(wire.find("\r\n"), std::string::npos);
  TNotifyPacket back;
  back.LoadFromText(wire);
  ExpectSamePacket(back, packet);

  // Other spacing is skipped the same way.
  TNotifyPacket spaced;
  // This is the text of the 120-digit packet above, with spaces and CR LF pairs inserted.
  spaced.LoadFromText(
      "PeJxjYw5wNmRjTspPYmNO \r\n LChgvsTCxsCsIsBWYWBoZGxiamZuYUl\r\nfFhsDAJTsHYo=\r\n");
  EXPECT_EQ(spaced.MSG.size(), 120u);
}

TEST(NotifyPacketWireTest, APayloadNoDatagramCouldCarryPlainIsNeitherSentNorRead) {
  TNotifyPacket packet;
  FillExample(packet);
  // The payload itself would exceed kMaxDecompressedSize, so writing refuses it even though
  // compression would make it small.
  packet.MSG = std::string(kMaxDecompressedSize, 'x');  // would compress to a few hundred bytes
  EXPECT_THROW(packet.SaveToText(), base::EWriteError);
  // What a hostile sender compresses anyway is refused on arrival.
  TNotifyPacket back;
  // Here the bound is hit while decompressing, before any value is read.
  EXPECT_THROW(back.LoadFromText("P" + CompressText(kExamplePayload + packet.MSG)),
               base::EReadError);
}

TEST(NotifyPacketWireTest, EmptyTextChangesNothing) {
  TNotifyPacket packet;
  FillExample(packet);
  // An empty text returns without touching any field, whereas 'O' alone is a read error, as the
  // shortened payloads below show.
  packet.LoadFromText("");
  TNotifyPacket example;
  FillExample(example);
  ExpectSamePacket(packet, example);
}

TEST(NotifyPacketWireTest, BytesAfterTheLastValueAreIgnored) {
  TNotifyPacket packet;
  // Reading stops after the eighth value.
  packet.LoadFromText("O" + kExamplePayload + "trailing");
  TNotifyPacket example;
  FillExample(example);
  ExpectSamePacket(packet, example);
}

TEST(NotifyPacketWireTest, AnyOtherMarkerReadsTheBodyAsItIs) {
  TNotifyPacket packet;
  packet.LoadFromText("X" + kExamplePayload);
  TNotifyPacket example;
  FillExample(example);
  ExpectSamePacket(packet, example);
}

TEST(NotifyPacketWireTest, ProcessIdAcceptsEveryIntegerFormItsWriterUses) {
  struct Case {
    const char* value;
    uint32_t processId;
  };
  for (const Case& c :
       {Case{"02 05", 5}, Case{"03 D2 04", 1234}, Case{"04 FF FF FF 7F", 0x7FFFFFFF},
        Case{"13 00 00 00 80 00 00 00 00", 0x80000000}, Case{"02 FF", 0xFFFFFFFF}}) {
    TNotifyPacket packet;
    packet.LoadFromText("O" + Hex("06 00 06 00 06 00") + Hex(c.value) +
                        Hex("06 00 02 00 06 00 06 00"));
    EXPECT_EQ(packet.ProcessId, c.processId) << c.value;
  }
}

TEST(NotifyPacketWireTest, EveryShortenedPayloadIsAReadError) {
  // Every prefix of the 30 bytes, from the bare 'O' upward, stops inside a value and raises
  // EReadError.
  for (std::size_t length = 0; length < kExamplePayload.size(); ++length) {
    TNotifyPacket packet;
    EXPECT_THROW(packet.LoadFromText("O" + kExamplePayload.substr(0, length)), base::EReadError)
        << length;
  }
}

struct BadBodyCase {
  std::string name;
  std::string wire;
  friend void PrintTo(const BadBodyCase& c, std::ostream* os) { *os << c.name; }
};

class NotifyPacketBadBodyTest : public ::testing::TestWithParam<BadBodyCase> {};

TEST_P(NotifyPacketBadBodyTest, RaisesAReadError) {
  TNotifyPacket packet;
  EXPECT_THROW(packet.LoadFromText(GetParam().wire), base::EReadError);
}

// Tag and length checks refuse codes wider than four bytes, process ids outside 0 to 0xFFFFFFFF,
// float values, and lengths beyond the remaining body. Compressed bodies that are not base64, not
// zlib, cut short or empty are refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotifyPacketBadBodyTest,
    ::testing::Values(
        BadBodyCase{"IntegerWhereAStringBelongs", "O" + Hex("02 00")},
        BadBodyCase{"StringWhereTheCodeBelongs", "O" + Hex("06 00 06 00 06 00 02 00 06 00 06 00")},
        BadBodyCase{"EightByteCode",
                    "O" + Hex("06 00 06 00 06 00 02 00 06 00 13 00 00 00 00 00 00 00 00")},
        BadBodyCase{
            "ProcessIdAboveItsRange",
            "O" + Hex("06 00 06 00 06 00 13 00 00 00 00 01 00 00 00 06 00 02 00 06 00 06 00")},
        BadBodyCase{
            "ProcessIdBelowItsRange",
            "O" + Hex("06 00 06 00 06 00 13 FF FF FF 7F FF FF FF FF 06 00 02 00 06 00 06 00")},
        BadBodyCase{"FloatValue", "O" + Hex("05 00 00 00 00 00 00 00 00 00 00")},
        BadBodyCase{"ShortStringLongerThanTheBody", "O" + Hex("06 FF 41 42")},
        BadBodyCase{"LongStringOfTwoGigabytes", "O" + Hex("0C FF FF FF 7F 41")},
        BadBodyCase{"Utf8StringOfFourGigabytes", "O" + Hex("14 FF FF FF FF 41")},
        BadBodyCase{"WideStringOfTwoGigaUnits", "O" + Hex("12 FF FF FF 7F 41 00")},
        BadBodyCase{"CompressedBodyNotBase64", "P" + std::string("eJwDAAAAAAE")},
        BadBodyCase{"CompressedBodyNotZlib", "P" + EncodeBase64Lines(Hex("06 00 06 00"))},
        BadBodyCase{"CompressedBodyCutShort", "P" + std::string("eJxjYw5wNmRjTspPYmNOLChgvsTC")},
        BadBodyCase{"CompressedEmptyPayload", "P" + CompressText("")}),
    platform::testing::CaseName());

TEST(NotifyPacketWireTest, FieldsReadBeforeAnErrorKeepTheirValues) {
  TNotifyPacket packet;
  // Dispatcher and UserName are read before the integer in PrgName's place fails, and no field is
  // reset afterwards.
  EXPECT_THROW(packet.LoadFromText("O" + Hex("06 01 44 06 01 55 02 00")), base::EReadError);
  EXPECT_EQ(packet.Dispatcher, "D");
  EXPECT_EQ(packet.UserName, "U");
}

TEST(NotifyPacketSenderTest, FillsThisProcessesIdentity) {
  TNotifyPacket packet;
  packet.FillSender();
  EXPECT_EQ(packet.Dispatcher, base::GetLocalComputerName());
  EXPECT_EQ(packet.UserName, base::GetLocalUserName());
  EXPECT_EQ(packet.ProcessId, static_cast<uint32_t>(getpid()));
  // The test program's file has no extension, so its whole name is the program name.
  EXPECT_EQ(packet.PrgName, "ipc_tests");
}

class NotifyPacketObjectTest : public ::testing::Test {
 protected:
  // Object streams need the units running; NotifierTest shows the TNotifyPacket class registered
  // only while they run.
  void SetUp() override { StartUnits(); }
};

TEST_F(NotifyPacketObjectTest, GetObjGivesBackAnEqualObject) {
  TNotifyPacket carried;
  FillExample(carried);
  carried.Receiver = "*";
  TNotifyPacket packet;
  // SetObj stores the object as text in OBJ, and GetObj builds a new object from that text.
  packet.SetObj(&carried);
  EXPECT_FALSE(packet.OBJ.empty());
  std::unique_ptr<base::TBaseObject> object = packet.GetObj();
  auto* back = dynamic_cast<TNotifyPacket*>(object.get());
  ASSERT_NE(back, nullptr);
  ExpectSamePacket(*back, carried);

  // A null object clears OBJ, and an empty OBJ gives no object.
  packet.SetObj(nullptr);
  EXPECT_EQ(packet.OBJ, "");
  EXPECT_EQ(packet.GetObj(), nullptr);
}

TEST_F(NotifyPacketObjectTest, ObjectTravelsInsideTheWireText) {
  TNotifyPacket carried;
  FillExample(carried);
  TNotifyPacket packet;
  FillExample(packet);
  packet.SetObj(&carried);
  TNotifyPacket back;
  // The object text travels as the OBJ string inside the payload and survives the wire round trip.
  back.LoadFromText(packet.SaveToText());
  auto object = base::DowncastOwned<TNotifyPacket>(back.GetObj());
  ASSERT_NE(object, nullptr);
  ExpectSamePacket(*object, carried);
}

TEST_F(NotifyPacketObjectTest, DamagedObjectTextGivesNone) {
  TNotifyPacket carried;
  FillExample(carried);
  TNotifyPacket packet;
  packet.SetObj(&carried);
  // A cut text, text that is no object, a header alone and an unregistered class name all make
  // GetObj give null instead of throwing.
  for (const std::string& damaged :
       {packet.OBJ.substr(0, packet.OBJ.size() / 2), std::string("not an object"),
        CompressText("TPF0 but nothing else"),
        CompressText(Hex("54 50 46 30 06") + "TNoSuch" + Hex("00 00 00"))}) {
    packet.OBJ = damaged;
    EXPECT_EQ(packet.GetObj(), nullptr) << damaged;
  }
}

TEST_F(NotifyPacketObjectTest, ObjectStreamDeclaresTheFieldsInTheirOrderAndKinds) {
  TNotifyPacket packet;
  packet.Receiver = "*";
  packet.Dispatcher = "PC1";
  packet.MsgId = 4132;
  packet.UserName = "bob";
  // 3000000000 is above the signed 32-bit limit, so ProcessId takes tag 13 with eight bytes here
  // as well.
  packet.ProcessId = 3000000000;
  packet.MSG = "hi";
  packet.PrgName = "app";
  // Field order in the object stream differs from the wire payload: UserName, Dispatcher, MsgId,
  // ProcessId, PrgName, MSG, Receiver.
  const std::string expected =
      Hex("54 50 46 30 0D") + "TNotifyPacket" + Hex("00") + Hex("08") + "UserName" + Hex("06 03") +
      "bob" + Hex("0A") + "Dispatcher" + Hex("06 03") + "PC1" + Hex("05") + "MsgId" +
      Hex("03 24 10") + Hex("09") + "ProcessId" + Hex("13 00 5E D0 B2 00 00 00 00") + Hex("07") +
      "PrgName" + Hex("06 03") + "app" + Hex("03") + "MSG" + Hex("06 02") + "hi" + Hex("08") +
      "Receiver" + Hex("06 01") + "*" + Hex("00 00");
  EXPECT_EQ(ToHex(DecodeBase64Lines(ObjectToText(&packet, false))), ToHex(expected));

  auto clone = base::CloneAs(packet);
  ASSERT_NE(clone, nullptr);
  ExpectSamePacket(*clone, packet);
}

TEST_F(NotifyPacketObjectTest, RegisteredByNameForReaders) {
  // The lower-case name finds the class, so lookup by name ignores case.
  auto object = base::CreateObjectOfClass("tnotifypacket");
  EXPECT_NE(dynamic_cast<TNotifyPacket*>(object.get()), nullptr);
}

}  // namespace
}  // namespace ipc
