/*
 * Checks how RAS error codes and connection states become text. Codes 600 through 798 are looked
 * up through RasErrorString, and any other code goes to the system message text. A code that
 * neither table knows gives an empty string. State texts come from a table of resource strings,
 * and a nonzero error passed with a state gives that error's text instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "agent/RasError.h"
#include "agent/RasStateTexts.h"
#include "platform/ras/RasErrors.h"

namespace agent {
namespace {

namespace ras = platform::ras;

// One sample code and whether it must count as a RAS code; PrintTo makes a failing case show up
// under its code alone.
struct RangeCase {
  DWORD code;
  bool rasCode;
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.code; }
};

class RasErrorRangeTest : public ::testing::TestWithParam<RangeCase> {};

// The expected text comes from whichever lookup the range picks, so this checks the routing rather
// than particular strings: 600 must equal RasErrorString(600), and 599 must equal the system
// message for 599.
TEST_P(RasErrorRangeTest, LooksTheCodeUpWhereItBelongs) {
  const auto [code, rasCode] = GetParam();
  EXPECT_EQ(IsRasErrorCode(code), rasCode);
  EXPECT_EQ(RasErrorText(code), rasCode ? RasErrorString(code) : ras::SystemMessageText(code));
}

// The pairs 599/600 and 798/799 pin both edges of the RAS range; 6 and 1460 are ordinary system
// codes far outside it.
INSTANTIATE_TEST_SUITE_P(Boundaries, RasErrorRangeTest,
                         ::testing::Values(RangeCase{599, false}, RangeCase{600, true},
                                           RangeCase{798, true}, RangeCase{799, false},
                                           RangeCase{6, false}, RangeCase{1460, false}));

TEST(RasErrorText, GivesTheTextsOfTheErrorsADialEndsIn) {
  EXPECT_EQ(RasErrorText(600), "An operation is pending.");
  EXPECT_EQ(RasErrorText(602), "The port is already open.");
  EXPECT_EQ(RasErrorText(619), "The port is disconnected.");
  EXPECT_EQ(RasErrorText(676), "The line is busy.");
  EXPECT_EQ(RasErrorText(678), "There is no answer.");
  EXPECT_EQ(RasErrorText(691),
            "Access denied because username and/or password is invalid on the domain.");
  // Only 798, the last code in the range, is checked just for having some text.
  EXPECT_FALSE(RasErrorText(798).empty());
  EXPECT_EQ(RasErrorText(6), "The handle is invalid.");
  EXPECT_EQ(RasErrorText(1460), "This operation returned because the timeout period expired.");
  // Unknown codes of either kind give no text rather than a wrong one.
  EXPECT_EQ(RasErrorText(605), "");
  // 599 takes the system path and 605 the RAS path, so both lookups are shown to come back empty
  // for a code they lack.
  EXPECT_EQ(RasErrorText(599), "");
}

// A state, the error passed along with it, and the text expected back.
struct StateCase {
  RASCONNSTATE state;
  DWORD error;
  std::string text;
  friend void PrintTo(const StateCase& c, std::ostream* os) {
    *os << "state " << static_cast<DWORD>(c.state) << " error " << c.error;
  }
};

class RasStateTextTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(RasStateTextTest, GivesTheStringTableTextOrTheError) {
  EXPECT_EQ(RasStateText(GetParam().state, GetParam().error), GetParam().text);
}

// States outside the table (24, 4100, 8194) give "" when there is no error, while a nonzero error
// wins even for the unknown state 24.
INSTANTIATE_TEST_SUITE_P(
    States, RasStateTextTest,
    ::testing::Values(StateCase{ras::RASCS_OpenPort, 0, "Port is about to be opened"},
                      StateCase{ras::RASCS_Authenticated, 0,
                                "The client has successfully completed authentication"},
                      StateCase{ras::RASCS_SubEntryDisconnected, 0,
                                "Subentry has been disconnected during the dialing process"},
                      StateCase{ras::RASCS_PasswordExpired, 0,
                                "Change password state supported by RASPHONE.EXE"},
                      StateCase{ras::RASCS_Connected, 0, "Connected"},
                      StateCase{ras::RASCS_Disconnected, 0, "Disconnected"},
                      StateCase{static_cast<RASCONNSTATE>(24), 0, ""},
                      StateCase{static_cast<RASCONNSTATE>(4100), 0, ""},
                      StateCase{static_cast<RASCONNSTATE>(8194), 0, ""},
                      StateCase{ras::RASCS_ConnectDevice, 676, "The line is busy."},
                      StateCase{static_cast<RASCONNSTATE>(24), 678, "There is no answer."}));

// The sets gather each entry's id and state; because a set drops repeats, comparing the size of
// states with the table's size shows that no state appears twice.
TEST(RasStateStrings, UseExactlyTheIdentifiersOfTheStateRangesOnce) {
  std::set<unsigned> ids;
  std::set<DWORD> states;
  for (const auto& s : RasStateStrings()) {
    ids.insert(s.id);
    states.insert(s.state);
    // Each entry's text must equal what RasResourceText returns for its id, which keeps the table
    // and the resource lookup in step.
    EXPECT_EQ(RasResourceText(s.id), s.text);
  }
  // Three contiguous ranges: 8 + 16 + 6 = 30 identifiers.
  std::set<unsigned> expected;
  for (unsigned id = 65200; id <= 65207; ++id)
    expected.insert(id);
  for (unsigned id = 65216; id <= 65231; ++id)
    expected.insert(id);
  for (unsigned id = 65242; id <= 65247; ++id)
    expected.insert(id);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(states.size(), RasStateStrings().size());
}

}  // namespace
}  // namespace agent
