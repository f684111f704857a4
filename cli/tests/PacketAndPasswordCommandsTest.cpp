/*
 * Checks nimbrelctl's password, packet and usage behaviour by calling RunNimbrelctl in process,
 * with string streams standing for both outputs. Password encipher and decipher are checked as
 * inverses through the stored form that encipher prints. Packet encode is compared byte for byte
 * with a fixed datagram, and packet decode with the fields that datagram holds. A table of command
 * lines checks that each command tried answers --help with status 0. The same table checks that
 * each mistake gives status 2 with the usage on standard error and nothing on standard output.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/Nimbrelctl.h"
#include "platform/tests/TestNames.h"

namespace cli {
namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// Captures both outputs and the exit code of one in-process run.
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
  // Every output ends with one line break, which is cut off before the stored form is passed back
  // to decipher.
  const std::string stored = enciphered.out.substr(0, enciphered.out.size() - 1);
  EXPECT_EQ(Nimbrelctl({"password", "decipher", stored}).out, "secret\n");
  // Enciphering an empty text still prints 12 characters before the line break.
  EXPECT_EQ(Nimbrelctl({"password", "encipher", ""}).out.size(), 12u + 1u);
}

TEST(PasswordCommand, ReportsACipherErrorWithItsMessage) {
  // The line break inside the text is not a Base64 character. Deciphering fails with kExitFailed,
  // and the cipher's message is printed with a reminder of what TEXT must be.
  const Result run = Nimbrelctl({"password", "decipher", "YQ\n="});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.err,
            "nimbrelctl: password decipher: Invalid Base64 Character (TEXT must be a password "
            "as the settings file stores it)\n");
  EXPECT_TRUE(run.out.empty());
}

TEST(PacketCommand, EncodesTheConnectRequestByteForByte) {
  // Each option sets one field of the request. --pid=1234 shows that the equals form works next to
  // options with separate values.
  const Result run = Nimbrelctl({"packet", "encode", "--code", "4132", "--text", "PC1", "--from",
                                 "PC1", "--user", "bob", "--program", "app", "--pid=1234"});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(run.out, std::string(kConnectRequestHex) + "\n");
}

TEST(PacketCommand, DecodesTheFieldsInPayloadOrder) {
  // Decoding the same datagram prints one Name=value line per field in payload order. Fields that
  // encode left unset, such as Receiver and OBJ, print empty.
  const Result run = Nimbrelctl({"packet", "decode", kConnectRequestHex});
  ASSERT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(run.out,
            "Dispatcher=PC1\nUserName=bob\nPrgName=app\nProcessId=1234\nReceiver=\n"
            "MsgId=4132\nMSG=PC1\nOBJ=\n");
}

TEST(PacketCommand, AnAttachedObjectTravelsInTheObjField) {
  // --obj-class attaches an object of that class, so the decoded OBJ line is no longer empty. A
  // class name that is not known fails with kExitFailed.
  const Result encoded = Nimbrelctl({"packet", "encode", "--obj-class", "TAppCfgInfo"});
  ASSERT_EQ(encoded.status, kExitDone) << encoded.err;
  const Result decoded =
      Nimbrelctl({"packet", "decode", encoded.out.substr(0, encoded.out.size() - 1)});
  ASSERT_EQ(decoded.status, kExitDone) << decoded.err;
  EXPECT_EQ(decoded.out.find("OBJ=\n"), std::string::npos);
  EXPECT_EQ(Nimbrelctl({"packet", "encode", "--obj-class", "TNoSuchClass"}).status, kExitFailed);
}

TEST(PacketCommand, ADatagramThatDoesNotDecodeIsAReadErrorNamedAsSuch) {
  // The text is valid hex but the datagram is cut short, so this is a failure with exit
  // kExitFailed. PacketDecodeNotHex, by contrast, is a usage error.
  const Result run = Nimbrelctl({"packet", "decode", "4f0603"});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_TRUE(run.err.starts_with("nimbrelctl: packet decode: ")) << run.err;
  EXPECT_NE(run.err.find("no notification"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
}

// Every command and level answers --help on standard output with status 0; a mistake
// gets status 2, says what is wrong and shows the usage on standard error.
struct UsageCase {
  // Names the case in test output.
  const char* name;
  std::vector<std::string> args;
  // kExitDone for help, kExitUsage for mistakes.
  int status;
  // Besides the usage, what the run must say (on standard output for status 0).
  const char* says = "usage: nimbrelctl";
  // Lets gtest name each case by name.
  friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsage, HelpOnEveryLevelAndStatusTwoForMistakes) {
  const UsageCase& c = GetParam();
  const Result run = Nimbrelctl(c.args);
  EXPECT_EQ(run.status, c.status) << run.err;
  // For status 0 the expected words are searched for in standard output, otherwise in standard
  // error.
  const std::string& said = c.status == kExitDone ? run.out : run.err;
  EXPECT_NE(said.find(c.says), std::string::npos) << said;
  // A usage error must also show the usage on standard error and write nothing to standard output.
  if (c.status == kExitUsage) {
    EXPECT_NE(run.err.find("usage: nimbrelctl"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

// Cases without words of their own only need the usage line to appear. Negative numbers are
// refused both for --pid and for the connect timeout, whose message names the accepted range of 0
// to 86400 whole seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, kExitDone},
        UsageCase{"Version", {"--version"}, kExitDone, "nimbrelctl 0."},
        UsageCase{"LineHelp", {"line", "--help"}, kExitDone},
        UsageCase{"ConnectHelp", {"connect", "--help"}, kExitDone},
        UsageCase{"DisconnectHelp", {"disconnect", "--help"}, kExitDone},
        UsageCase{"StatusHelp", {"status", "--help"}, kExitDone},
        UsageCase{"PasswordHelp", {"password", "--help"}, kExitDone},
        UsageCase{"PacketHelp", {"packet", "--help"}, kExitDone},
        UsageCase{"PacketEncodeHelp", {"packet", "encode", "--help"}, kExitDone},
        UsageCase{"SendHelp", {"send", "--help"}, kExitDone, "usage: nimbrelctl send"},
        UsageCase{"ListenHelp", {"listen", "--help"}, kExitDone, "usage: nimbrelctl listen"},
        UsageCase{"EvalHelp", {"eval", "--help"}, kExitDone}, UsageCase{"Nothing", {}, kExitUsage},
        UsageCase{"UnknownCommand", {"frobnicate"}, kExitUsage, "unknown command frobnicate"},
        UsageCase{"PasswordWithoutAction", {"password"}, kExitUsage},
        UsageCase{"PasswordUnknownAction", {"password", "scramble", "x"}, kExitUsage},
        UsageCase{"PasswordWithoutText", {"password", "encipher"}, kExitUsage},
        UsageCase{"PacketWithoutAction", {"packet"}, kExitUsage},
        UsageCase{"PacketCodeNotANumber", {"packet", "encode", "--code", "x"}, kExitUsage},
        UsageCase{"PacketNegativePid", {"packet", "encode", "--pid", "-1"}, kExitUsage},
        UsageCase{"PacketUnknownOption", {"packet", "encode", "--colour", "red"}, kExitUsage},
        UsageCase{"PacketDecodeWithoutHex", {"packet", "decode"}, kExitUsage},
        UsageCase{"PacketDecodeNotHex",
                  {"packet", "decode", "4g"},
                  kExitUsage,
                  "\"4g\" is not a datagram"},
        UsageCase{
            "PacketDecodeEmpty", {"packet", "decode", ""}, kExitUsage, "\"\" is not a datagram"},
        UsageCase{"ConnectNegativeTimeout",
                  {"connect", "--timeout", "-1"},
                  kExitUsage,
                  "nimbrelctl connect: --timeout takes whole seconds from 0 to 86400, not \"-1\""},
        UsageCase{"DisconnectStrayWord",
                  {"disconnect", "now"},
                  kExitUsage,
                  "nimbrelctl disconnect: unexpected argument now"},
        UsageCase{"StatusTimeoutNotANumber",
                  {"status", "--timeout", "soon"},
                  kExitUsage,
                  "nimbrelctl status: --timeout takes whole seconds"},
        UsageCase{"SendWithoutCode", {"send"}, kExitUsage, "nimbrelctl send: send needs CODE"},
        UsageCase{"ListenStrayWord",
                  {"listen", "x"},
                  kExitUsage,
                  "nimbrelctl listen: unexpected argument x"}),
    platform::testing::CaseName());

}  // namespace
}  // namespace cli
