#include <gtest/gtest.h>

#include <sstream>

#include "cli/Nimbrelctl.h"

namespace cli {
namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result Nimbrelctl(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunNimbrelctl(args, out, err);
  return {status, out.str(), err.str()};
}

// The datagram of a connect request from PC1: marker "O" and a 30-byte payload.
constexpr const char* kConnectRequestHex =
    "4f"
    "06035043310603626f6206036170700"
    "3d204060003241006035043310600";

TEST(PasswordCommand, EnciphersAndDeciphersThroughTheStoredForm) {
  const Result enciphered = Nimbrelctl({"password", "encipher", "secret"});
  ASSERT_EQ(enciphered.status, kExitDone) << enciphered.err;
  ASSERT_FALSE(enciphered.out.empty());
  const std::string stored = enciphered.out.substr(0, enciphered.out.size() - 1);
  EXPECT_EQ(Nimbrelctl({"password", "decipher", stored}).out, "secret\n");
  EXPECT_EQ(Nimbrelctl({"password", "encipher", ""}).out.size(), 12u + 1u);
}

TEST(PasswordCommand, ReportsACipherErrorWithItsMessage) {
  const Result run = Nimbrelctl({"password", "decipher", "YQ\n="});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.err, "Invalid Base64 Character\n");
  EXPECT_TRUE(run.out.empty());
}

TEST(PacketCommand, EncodesTheConnectRequestByteForByte) {
  const Result run = Nimbrelctl({"packet", "encode", "--code", "4132", "--text", "PC1", "--from",
                              "PC1", "--user", "bob", "--program", "app", "--pid=1234"});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(run.out, std::string(kConnectRequestHex) + "\n");
}

TEST(PacketCommand, DecodesTheFieldsInPayloadOrder) {
  const Result run = Nimbrelctl({"packet", "decode", kConnectRequestHex});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(run.out,
            "Dispatcher=PC1\nUserName=bob\nPrgName=app\nProcessId=1234\nReceiver=\n"
            "MsgId=4132\nMSG=PC1\nOBJ=\n");
}

TEST(PacketCommand, AnAttachedObjectTravelsInTheObjField) {
  const Result encoded = Nimbrelctl({"packet", "encode", "--obj-class", "TAppCfgInfo"});
  ASSERT_EQ(encoded.status, kExitDone) << encoded.err;
  const Result decoded =
      Nimbrelctl({"packet", "decode", encoded.out.substr(0, encoded.out.size() - 1)});
  ASSERT_EQ(decoded.status, kExitDone) << decoded.err;
  EXPECT_EQ(decoded.out.find("OBJ=\n"), std::string::npos);
  EXPECT_EQ(Nimbrelctl({"packet", "encode", "--obj-class", "TNoSuchClass"}).status, kExitFailed);
}

TEST(PacketCommand, ADatagramThatDoesNotDecodeIsAReadError) {
  const Result run = Nimbrelctl({"packet", "decode", "4f0603"});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_FALSE(run.err.empty());
  EXPECT_TRUE(run.out.empty());
}

struct UsageCase {
  std::vector<std::string> args;
  int status;
};

class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsage, HelpOnEveryLevelAndStatusTwoForMistakes) {
  const UsageCase& c = GetParam();
  const Result run = Nimbrelctl(c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_NE((c.status == kExitDone ? run.out : run.err).find("usage: nimbrelctl"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    ::testing::Values(UsageCase{{"--help"}, kExitDone},
                      UsageCase{{"password", "--help"}, kExitDone},
                      UsageCase{{"packet", "--help"}, kExitDone},
                      UsageCase{{"packet", "encode", "--help"}, kExitDone},
                      UsageCase{{"line", "--help"}, kExitDone}, UsageCase{{}, kExitUsage},
                      UsageCase{{"frobnicate"}, kExitUsage}, UsageCase{{"password"}, kExitUsage},
                      UsageCase{{"password", "scramble", "x"}, kExitUsage},
                      UsageCase{{"password", "encipher"}, kExitUsage},
                      UsageCase{{"packet"}, kExitUsage},
                      UsageCase{{"packet", "encode", "--code", "x"}, kExitUsage},
                      UsageCase{{"packet", "encode", "--pid", "-1"}, kExitUsage},
                      UsageCase{{"packet", "encode", "--colour", "red"}, kExitUsage},
                      UsageCase{{"packet", "decode"}, kExitUsage},
                      UsageCase{{"packet", "decode", "4g"}, kExitUsage}));

}  // namespace
}  // namespace cli
