/*
 * Checks TFairInbox, which queues datagrams per sender and hands them out one sender at a time, in
 * the order the senders first arrived, while keeping each sender's own order. Put refuses and
 * counts a datagram that would pass a bound. That bound shuts out only the sender that reached it,
 * unless the whole inbox is full.
 */
#include "ipc/FairInbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tests/TestNames.h"

namespace ipc {
namespace {

std::vector<std::string> TakeAll(TFairInbox& inbox) {
  std::vector<std::string> taken;
  while (auto datagram = inbox.Take())
    taken.push_back(*datagram);
  return taken;
}

TEST(FairInbox, SendersTakeTurnsAndEachKeepsItsOrder) {
  TFairInbox inbox;
  for (const char* datagram : {"a1", "a2", "a3"})
    ASSERT_TRUE(inbox.Put(1, datagram));
  ASSERT_TRUE(inbox.Put(2, "b1"));
  ASSERT_TRUE(inbox.Put(3, "c1"));
  ASSERT_TRUE(inbox.Put(2, "b2"));
  EXPECT_EQ(TakeAll(inbox), (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2", "a3"}));
  EXPECT_TRUE(inbox.Empty());
  EXPECT_FALSE(inbox.Take());
}

struct BoundCase {
  const char* name;
  TFairInbox::Limits limits;
  friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
};

class FairInboxBound : public ::testing::TestWithParam<BoundCase> {};

// Filling one sender up to a bound drops its next datagram, and only its: others still
// get in, and the sender gets in again once the main thread has taken from it.
TEST_P(FairInboxBound, DropsTheFloodersExcessOnly) {
  TFairInbox inbox(GetParam().limits);
  std::size_t accepted = 0;
  while (inbox.Put(1, std::string(100, 'f')))
    ++accepted;
  EXPECT_GT(accepted, 0u);
  EXPECT_EQ(inbox.Dropped(), 1u);
  EXPECT_FALSE(inbox.Put(1, std::string(100, 'f')));
  EXPECT_EQ(inbox.Dropped(), 2u);
  // Once every byte of the inbox is taken, another sender cannot get in either, so this check is
  // skipped for that case.
  if (std::string(GetParam().name) != "AllBytes")
    EXPECT_TRUE(inbox.Put(2, "other"));
  ASSERT_TRUE(inbox.Take());
  EXPECT_TRUE(inbox.Put(1, std::string(100, 'f')));
}

// Each case lowers one bound and leaves the others high: the first to 10 datagrams, the second to
// 1000 bytes, the fourth to 1000 bytes. With 100-byte datagrams, any of them fills after at most
// ten.
INSTANTIATE_TEST_SUITE_P(Limits, FairInboxBound,
                         ::testing::Values(BoundCase{"PerSender", {10, 1 << 20, 8, 1 << 20}},
                                           BoundCase{"SenderBytes", {1000, 1000, 8, 1 << 20}},
                                           BoundCase{"AllBytes", {1000, 1 << 20, 8, 1000}}),
                         platform::testing::CaseName());

TEST(FairInbox, InventedSendersStopAtTheirBound) {
  TFairInbox inbox({10, 1 << 20, 4, 1 << 20});
  for (std::uint32_t sender = 0; sender < 4; ++sender)
    ASSERT_TRUE(inbox.Put(sender, "x"));
  EXPECT_FALSE(inbox.Put(99, "x"));
  EXPECT_TRUE(inbox.Put(0, "a known sender still gets in"));
  // Four "x" plus the known sender's extra datagram make five. After all are taken the inbox holds
  // no sender, so sender 99 fits.
  EXPECT_EQ(TakeAll(inbox).size(), 5u);
  EXPECT_TRUE(inbox.Put(99, "room again"));
}

}  // namespace
}  // namespace ipc
