/*
 * Checks that ShowWindow and DestroyWindow reach the WindowHost set with SetWindowHost, give 0 for
 * unknown or null handles or a missing host, and can be intercepted by name in the user32 module.
 * A recording host is installed before each test and cleared after, so no test sees another's
 * calls.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/OrvApiHook.h"
#include "platform/user32/WindowHost.h"

namespace platform {
namespace {

// A window system of two windows that records what it was asked to do.
class RecordingHost : public WindowHost {
 public:
  // Unknown handles return false before anything is recorded; any command but SW_HIDE marks the
  // window visible, and the result is the visibility from before.
  bool Show(HWND window, int command) override {
    if (!Known(window))
      return false;
    shown.emplace_back(window, command);
    const bool wasVisible = visible.count(window) > 0;
    if (command == SW_HIDE)
      visible.erase(window);
    else
      visible.insert(window);
    return wasVisible;
  }
  bool Destroy(HWND window) override {
    if (!Known(window))
      return false;
    destroyed.push_back(window);
    return true;
  }
  bool Known(HWND window) const { return window == kFirst || window == kSecond; }

  // Fixed handle values that are only compared, never dereferenced.
  static inline const HWND kFirst = reinterpret_cast<HWND>(0x1000);
  static inline const HWND kSecond = reinterpret_cast<HWND>(0x2000);
  std::vector<std::pair<HWND, int>> shown;
  std::vector<HWND> destroyed;
  std::set<HWND> visible;
};

class WindowFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetWindowHost(&host); }
  void TearDown() override { SetWindowHost(nullptr); }
  RecordingHost host;
};

TEST_F(WindowFunctionsTest, ShowWindowTellsWhetherTheWindowWasVisible) {
  // SW_SHOW on a hidden window gives 0 and makes it visible; SW_RESTORE then gives nonzero, the
  // first SW_HIDE nonzero, the second 0.
  EXPECT_EQ(ShowWindow(RecordingHost::kFirst, SW_SHOW), 0);
  EXPECT_NE(ShowWindow(RecordingHost::kFirst, SW_RESTORE), 0);
  EXPECT_NE(ShowWindow(RecordingHost::kFirst, SW_HIDE), 0);
  EXPECT_EQ(ShowWindow(RecordingHost::kFirst, SW_HIDE), 0);
  EXPECT_EQ(host.shown.size(), 4u);
  EXPECT_EQ(host.shown[1], std::make_pair(RecordingHost::kFirst, int{SW_RESTORE}));
}

TEST_F(WindowFunctionsTest, DestroyWindowReachesTheHost) {
  EXPECT_NE(DestroyWindow(RecordingHost::kSecond), 0);
  EXPECT_EQ(host.destroyed, std::vector<HWND>{RecordingHost::kSecond});
}

TEST_F(WindowFunctionsTest, UnknownHandlesAndAMissingHostGiveZero) {
  // The unknown handle reaches the host but is not recorded, null stops in the export itself, and
  // once the host is cleared nothing arrives, so shown stays empty.
  EXPECT_EQ(ShowWindow(reinterpret_cast<HWND>(0x3000), SW_SHOW), 0);
  EXPECT_EQ(DestroyWindow(nullptr), 0);
  SetWindowHost(nullptr);
  EXPECT_EQ(ShowWindow(RecordingHost::kFirst, SW_SHOW), 0);
  EXPECT_EQ(DestroyWindow(RecordingHost::kFirst), 0);
  EXPECT_TRUE(host.shown.empty());
}

// The exports are found by name in the loaded stand-in, and an interception sees calls
// made from any module.
int interceptedCommand = -1;
// Replacement with ShowWindow's signature; as a plain function it keeps its record in a global.
// The test expects the call inside CallUnhooked to reach the host.
BOOL RecordShow(HWND window, int command) {
  interceptedCommand = command;
  return FuncHooker().CallUnhooked("ShowWindow", [&] { return ShowWindow(window, command); });
}

TEST_F(WindowFunctionsTest, TheHookerFindsAndInterceptsShowWindow) {
  ASSERT_NE(FuncHooker().HookFunc("ShowWindow", NIMBREL_USER32_MODULE, CodeAddress(RecordShow)),
            nullptr);
  // 0 because kFirst is not yet visible in this test's fresh host.
  EXPECT_EQ(ShowWindow(RecordingHost::kFirst, SW_SHOWNA), 0);
  EXPECT_EQ(interceptedCommand, SW_SHOWNA);
  EXPECT_EQ(host.shown.size(), 1u) << "the real function was not reached";
  FuncHooker().UnhookFunc("ShowWindow");
  interceptedCommand = -1;
  // After UnhookFunc the call goes straight to the host and the record stays at -1.
  ShowWindow(RecordingHost::kFirst, SW_HIDE);
  EXPECT_EQ(interceptedCommand, -1);
  EXPECT_EQ(host.shown.size(), 2u);
}

}  // namespace
}  // namespace platform
