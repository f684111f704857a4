#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/objects/tests/PersistenceTestSupport.h"
#include "ipc/DeflateBound.h"
#include "ipc/LineBase64.h"
#include "ipc/ZlibStreams.h"

namespace ipc {
namespace {

using base::testing::Hex;

std::size_t ZlibSize(const std::string& bytes) {
  ZlibDeflater deflater;
  return deflater.Compress(bytes)->size();
}

// The bound must never exceed what zlib writes, whatever the input looks like: random
// bytes over small and large alphabets, ASCII and bytes above 143, repeats near and far.
TEST(ZlibStreamLowerBoundTest, NeverExceedsTheRealStream) {
  std::mt19937 random(11);
  for (int round = 0; round < 6000; ++round) {
    const std::size_t length = random() % 700;
    const unsigned alphabet = std::array<unsigned, 5>{2, 5, 20, 95, 256}[round % 5];
    const unsigned offset = std::array<unsigned, 3>{0, 32, 140}[round / 5 % 3];
    std::string bytes(length, '\0');
    for (char& c : bytes) {
      c = static_cast<char>(offset + random() % alphabet);
    }
    if (round % 4 == 0) {
      bytes += bytes.substr(0, bytes.size() / 3);
    }
    ASSERT_LE(ZlibStreamLowerBound(bytes), ZlibSize(bytes)) << base::testing::ToHex(bytes);
  }
}

TEST(ZlibStreamLowerBoundTest, IsExactForTheEmptyInput) {
  EXPECT_EQ(ZlibStreamLowerBound(""), ZlibSize(""));
}

TEST(ZlibStreamLowerBoundTest, LongInputsGetTheTrivialBound) {
  EXPECT_EQ(ZlibStreamLowerBound(std::string(kMaxBoundedInput + 1, 'a')), 6u);
}

// Short packets of distinct names and texts are settled without compressing: the
// bound alone shows that their text (4 characters per 3 bytes) is not shorter.
TEST(ZlibStreamLowerBoundTest, SettlesATypicalShortPacket) {
  const std::string payload =
      Hex("06 03 50 43 31 06 03 62 6F 62 06 03 61 70 70 03 D2 04 06 00 03 24 10 06 03 50 43 31 "
          "06 00");
  EXPECT_GE(Base64LinesLength(ZlibStreamLowerBound(payload)), payload.size());
}

}  // namespace
}  // namespace ipc
