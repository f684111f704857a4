/*
 * Checks how a phone book entry becomes a pppd command line. PppdSettings::Parse validates the
 * entry's keys, and PppdArguments turns those settings plus one dial's PppdInvocation into argv
 * words. The chat connect word built with ShellQuote is run through /bin/sh to prove that its
 * quoting holds. The tests also cover the link name filter, the entries Parse refuses (with the
 * faulty key at the start of its problem text), the readme's pppd examples, the dial-string check,
 * and the order of the generated chat script.
 */
#include "platform/ras/PppdCommand.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

#include "platform/ras/ChatScript.h"
#include "platform/ras/tests/ReadmeExamples.h"

namespace platform::ras {
namespace {

// Every test entry has the same name, "Home ISP", so only its values vary.
PhoneBookEntry Entry(std::vector<std::pair<std::string, std::string>> values) {
  return {"Home ISP", std::move(values)};
}

// A failed parse is a non-fatal expectation that shows Parse's problem text, and the test then
// goes on with whatever settings holds.
PppdSettings Parsed(const PhoneBookEntry& entry) {
  PppdSettings settings;
  std::string problem;
  EXPECT_TRUE(PppdSettings::Parse(entry, settings, problem)) << problem;
  return settings;
}

// What /bin/sh makes of a command: its words, one a line.
std::string ShellWords(const std::string& command) {
  // The command is left unquoted after "in", so the shell applies its own word splitting and quote
  // removal to it before printing one word per line.
  const std::string script = "for w in " + command + "; do printf '%s\\n' \"$w\"; done";
  // The loop script is quoted in turn, so sh -c receives it as one argument.
  FILE* pipe = popen(("/bin/sh -c " + ShellQuote(script)).c_str(), "r");
  std::string out;
  std::array<char, 256> buffer;
  // fgets reads lines longer than the buffer in pieces that are appended in order; if popen fails,
  // out stays empty, which matches no expected output.
  while (pipe && fgets(buffer.data(), buffer.size(), pipe))
    out += buffer.data();
  if (pipe)
    pclose(pipe);
  return out;
}

// There is no Speed key, yet "115200" appears, so a default speed applies. The double space in
// Options yields exactly two words and no empty word. The password is in no word: the passwordfd
// plugin is pointed at descriptor 3.
TEST(PppdCommandTest, ModemEntryRunsChatWithTheNumberAndThePasswordOnlyThroughTheFd) {
  const PppdSettings settings = Parsed(Entry({{"Driver", "pppd"},
                                              {"Device", "/dev/ttyUSB0"},
                                              {"PhoneNumber", "555-0100"},
                                              {"Options", "defaultroute  usepeerdns"}}));
  // The number "0191 555" holds a space, which must survive as one chat argument inside the
  // connect word.
  const PppdInvocation call{"Home ISP", "0191 555", "alice", true, "/run/x/chat-1"};
  const auto args = PppdArguments(settings, call);
  const std::vector<std::string> expected{"/usr/sbin/pppd",
                                          "/dev/ttyUSB0",
                                          "115200",
                                          "nodetach",
                                          "noauth",
                                          "linkname",
                                          "nimbrel-Home_ISP",
                                          "ipparam",
                                          "nimbrel:Home_ISP",
                                          "connect",
                                          "'/usr/sbin/chat' '-s' '-S' '-T' '0191 555' '-f' "
                                          "'/run/x/chat-1'",
                                          "user",
                                          "alice",
                                          "plugin",
                                          "passwordfd.so",
                                          "passwordfd",
                                          "3",
                                          "defaultroute",
                                          "usepeerdns"};
  EXPECT_EQ(args, expected);
  // args[10] is the connect word; sh must split it back into exactly chat's seven arguments.
  EXPECT_EQ(ShellWords(args[10]), "/usr/sbin/chat\n-s\n-S\n-T\n0191 555\n-f\n/run/x/chat-1\n");
}

// With Peer set, the device, speed, noauth, linkname, connect and password words are all absent,
// and Pppd replaces the program path.
TEST(PppdCommandTest, PeerEntryLeavesPrivilegedOptionsToThePeersFile) {
  const PppdSettings settings =
      Parsed(Entry({{"Peer", "dsl-provider"}, {"Pppd", "/opt/ppp/pppd"}}));
  const auto args = PppdArguments(settings, {"dsl", "", "", false, ""});
  EXPECT_EQ(args, (std::vector<std::string>{"/opt/ppp/pppd", "call", "dsl-provider", "nodetach",
                                            "ipparam", "nimbrel:dsl"}));
}

TEST(PppdCommandTest, ShellQuotingSurvivesTheShell) {
  // Each word holds shell metacharacters; once quoted and then evaluated, it must come back
  // unchanged on one line, with nothing run.
  for (const std::string word : {"it's", "$(touch /tmp/x)", "a b", "`id`", "\\", "''"}) {
    EXPECT_EQ(ShellWords(ShellQuote(word)), word + "\n") << word;
  }
}

TEST(PppdCommandTest, LinkNameKeepsOnlyFileNameSafeCharacters) {
  // Each character outside the kept set becomes one '_' while dots stay, so the 15 characters of
  // "Office 2/../x;$" become 15: space, both slashes, ';' and '$' are replaced.
  EXPECT_EQ(PppdLinkName("Office 2/../x;$"), "Office_2_.._x__");
  // A 100-character name is cut to 32 characters.
  EXPECT_EQ(PppdLinkName(std::string(100, 'a')).size(), 32u);
}

struct BadEntry {
  std::vector<std::pair<std::string, std::string>> values;
  // The text that the problem message must begin with.
  const char* key;
};

TEST(PppdCommandTest, RefusesEntriesThatCannotBeDialedSafely) {
  // Each row breaks one rule: neither or both of Device and Peer, a device that is not an absolute
  // path or holds a space, a peer with a path or a leading dash, a speed that is not a number or
  // is zero, a number with shell characters, an init string with a quote or a backslash, a bare
  // program name for Pppd, or a DialTimeout that is zero or has a suffix.
  const BadEntry cases[] = {
      {{{"PhoneNumber", "1"}}, "Device or Peer"},
      {{{"Device", "/dev/ttyS0"}, {"Peer", "isp"}}, "Device or Peer"},
      {{{"Device", "ttyS0"}}, "Device="},
      {{{"Device", "/dev/ttyS0 noauth"}}, "Device="},
      {{{"Peer", "../../etc/passwd"}}, "Peer="},
      {{{"Peer", "-isp"}}, "Peer="},
      {{{"Device", "/dev/ttyS0"}, {"Speed", "fast"}}, "Speed="},
      {{{"Device", "/dev/ttyS0"}, {"Speed", "0"}}, "Speed="},
      {{{"Device", "/dev/ttyS0"}, {"PhoneNumber", "1$(reboot)"}}, "PhoneNumber="},
      {{{"Device", "/dev/ttyS0"}, {"InitString", "AT'Z"}}, "InitString="},
      {{{"Device", "/dev/ttyS0"}, {"InitString", "AT\\c"}}, "InitString="},
      {{{"Device", "/dev/ttyS0"}, {"Pppd", "pppd"}}, "Pppd="},
      {{{"Device", "/dev/ttyS0"}, {"DialTimeout", "0"}}, "DialTimeout="},
      {{{"Device", "/dev/ttyS0"}, {"DialTimeout", "5s"}}, "DialTimeout="},
  };
  for (const auto& c : cases) {
    PppdSettings settings;
    std::string problem;
    const bool ok = PppdSettings::Parse(Entry(c.values), settings, problem);
    // Printing the first value tells failing rows apart.
    EXPECT_FALSE(ok) << c.values.front().second;
    // A position of 0 means the problem text starts with the key.
    EXPECT_EQ(problem.find(c.key), 0u) << problem;
  }
  // Sixty-five words in Options are refused, so the word limit lies below 65.
  std::string manyWords;
  for (int i = 0; i < 65; ++i)
    manyWords += "x ";
  PppdSettings settings;
  std::string problem;
  EXPECT_FALSE(PppdSettings::Parse(Entry({{"Device", "/dev/ttyS0"}, {"Options", manyWords}}),
                                   settings, problem));
}

TEST(PppdCommandTest, TheReadmesExamplesParse) {
  // Exactly two readme blocks must contain "Driver=pppd".
  const auto examples = testing::ReadmeIniBlocks("Driver=pppd");
  ASSERT_EQ(examples.size(), 2u);
  for (const auto& example : examples) {
    PhoneBookEntry entry{"Example", {}};
    std::istringstream lines(example);
    for (std::string line; std::getline(lines, line);) {
      // Lines without '=', such as section headers, are skipped; the key ends at the first '=', so
      // a value may hold more.
      if (const auto equals = line.find('='); equals != std::string::npos)
        entry.values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    PppdSettings settings;
    std::string problem;
    EXPECT_TRUE(PppdSettings::Parse(entry, settings, problem)) << example << problem;
  }
}

TEST(ChatScriptTest, AcceptsHayesDialStringsOnly) {
  // Commas, '*', '#', parentheses and spaces are valid dial characters.
  for (const std::string number : {"555-0100", "9,0191 555 0100", "*70,123#", "(030) 12345"})
    EXPECT_TRUE(IsDialString(number)) << number;
  // Refused: empty, a quote, a backslash, a newline, and 65 digits, so the length limit lies below
  // 65.
  for (const std::string number : {std::string(), std::string("555'0100"), std::string("555\\T"),
                                   std::string("555\n"), std::string(65, '5')})
    EXPECT_FALSE(IsDialString(number)) << number;
}

TEST(ChatScriptTest, PutsTheInitStringAndTheMarkersInOrder) {
  ChatScriptSettings settings;
  settings.initString = "AT&F&C1&D2+CGDCONT=1,\"IP\",\"internet\"";
  const std::string script = BuildChatScript(settings);
  // The init string follows an empty expect string and is single-quoted as a whole, with its
  // double quotes, commas and ampersands kept literally.
  const auto init = script.find("'' 'AT&F&C1&D2+CGDCONT=1,\"IP\",\"internet\"'\n");
  const auto opened = script.find("SAY 'NIMBREL-STAGE PortOpened\\n'");
  const auto connecting = script.find("SAY 'NIMBREL-STAGE ConnectingDevice\\n'");
  // chat replaces \T with the number passed through -T.
  const auto dial = script.find("'ATDT\\T'");
  ASSERT_NE(init, std::string::npos);
  // npos compares greater than any position, so a missing marker fails one of these ordering
  // checks.
  EXPECT_LT(opened, init);
  EXPECT_LT(init, connecting);
  EXPECT_LT(connecting, dial);
  EXPECT_NE(dial, std::string::npos);
}

}  // namespace
}  // namespace platform::ras
