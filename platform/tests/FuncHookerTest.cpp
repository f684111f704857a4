/*
 * Tests TFuncHooker, which intercepts a function by writing a five-byte jump over its entry that
 * leads through a nearby relay to a replacement, and removes it by writing the saved bytes back.
 * The targets sit in a separate shared library, and HookTargetRealCalls counts runs of the real
 * body, so a test can tell whether a call reached it. The fixture records each target's entry
 * bytes before any hook and, after destroying the hooker, expects them back unchanged.
 * Replacements are free functions, so they reach CallUnhooked through the global activeHooker,
 * which lifts the patch around a piece of work and puts it back.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/OrvApiHook.h"

// C linkage keeps these symbol names unmangled, so HookFunc can find them by the plain name.
extern "C" int HookTargetTriple(int value);
extern "C" int HookTargetNegate(int value);
extern "C" int HookTargetRealCalls();

namespace platform {
namespace {

// Must name the library that defines the targets, since HookFunc searches that module.
constexpr const char* kTargetModule = "libplatform_hook_target.so";

TPatch EntryBytes(void* function) {
  // Zero-initialised so a short read cannot leave stale bytes to compare.
  TPatch bytes{};
  ReadCode(function, bytes);
  return bytes;
}

// The hooker the replacements below reach the real functions through.
TFuncHooker* activeHooker = nullptr;

int PlusHundred(int value) {
  // Never calls the real function: a hooked HookTargetTriple(2) gives 102, not 6.
  return value + 100;
}

// Calls the real function and adds 1000 to what it returns.
int TripleThroughReal(int value) {
  // HookTargetTriple(2) here gives the real 6 plus 1000, so 1006.
  return activeHooker->CallUnhooked("HookTargetTriple", [&] { return HookTargetTriple(value); }) +
         1000;
}

// Reaches the real function, then fails.
int TripleThenRaise(int value) {
  // The real body runs once, then the exception leaves CallUnhooked and the replacement.
  activeHooker->CallUnhooked("HookTargetTriple", [&] {
    HookTargetTriple(value);
    throw std::runtime_error("replacement failed");
  });
  return 0;
}

class FuncHookerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hooker = std::make_unique<TFuncHooker>();
    // Set before any hook, so a replacement never dereferences null.
    activeHooker = hooker.get();
    // Captured before any hook is written, as the reference TearDown compares against.
    originalTriple = EntryBytes(CodeAddress(HookTargetTriple));
    originalNegate = EntryBytes(CodeAddress(HookTargetNegate));
  }
  void TearDown() override {
    // Destruction removes any hooks still registered; the entry bytes are compared only
    // afterwards.
    hooker.reset();
    activeHooker = nullptr;
    EXPECT_EQ(EntryBytes(CodeAddress(HookTargetTriple)), originalTriple);
    EXPECT_EQ(EntryBytes(CodeAddress(HookTargetNegate)), originalNegate);
  }

  std::unique_ptr<TFuncHooker> hooker;
  TPatch originalTriple{};
  TPatch originalNegate{};
};

TEST_F(FuncHookerTest, RedirectsEveryCallThroughANearRelay) {
  TFuncHookInfo* info =
      hooker->HookFunc("HookTargetTriple", kTargetModule, CodeAddress(PlusHundred));
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->Hooked());
  EXPECT_EQ(info->Target(), CodeAddress(HookTargetTriple));
  EXPECT_EQ(info->SavedBytes(), originalTriple);
  EXPECT_EQ(EntryBytes(info->Target()), info->PatchBytes());

  // The jump: 0xE9 and the displacement from the end of the five bytes to the relay.
  EXPECT_EQ(info->PatchBytes()[0], 0xE9);
  std::int32_t displacement;
  // memcpy because the displacement starts at byte 1 and may be unaligned.
  std::memcpy(&displacement, info->PatchBytes().data() + 1, sizeof displacement);
  // A relative jump lands at the address after its own five bytes plus the displacement.
  EXPECT_EQ(static_cast<std::uint8_t*>(info->Target()) + kPatchSize + displacement, info->Relay());

  const int realCalls = HookTargetRealCalls();
  EXPECT_EQ(HookTargetTriple(2), 102);
  // An unchanged count shows the real body never ran.
  EXPECT_EQ(HookTargetRealCalls(), realCalls);
}

TEST_F(FuncHookerTest, FindsNothingInAModuleThatIsNotLoaded) {
  // RTLD_NOLOAD returns null unless the module is already loaded; checking again afterwards shows
  // the failed lookup did not load it.
  ASSERT_EQ(::dlopen(NIMBREL_UNLOADED_MODULE, RTLD_LAZY | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(
      hooker->HookFunc("UnloadedModuleFunction", NIMBREL_UNLOADED_MODULE, CodeAddress(PlusHundred)),
      nullptr);
  EXPECT_EQ(hooker->FindHook("UnloadedModuleFunction"), nullptr);
  EXPECT_EQ(::dlopen(NIMBREL_UNLOADED_MODULE, RTLD_LAZY | RTLD_NOLOAD), nullptr)
      << "the lookup loaded the module";
}

TEST_F(FuncHookerTest, FindsNothingForAFunctionTheModuleLacks) {
  EXPECT_EQ(hooker->HookFunc("NoSuchFunction", kTargetModule, CodeAddress(PlusHundred)), nullptr);
  EXPECT_EQ(hooker->FindHook("NoSuchFunction"), nullptr);
}

TEST_F(FuncHookerTest, ASecondRegistrationUnderAUsedNameReturnsTheFirstAndWritesNothing) {
  TFuncHookInfo* first =
      hooker->HookAddress("Shared", CodeAddress(HookTargetTriple), CodeAddress(PlusHundred));
  TFuncHookInfo* second =
      hooker->HookAddress("SHARED", CodeAddress(HookTargetNegate), CodeAddress(PlusHundred));
  // Names are compared ignoring case, so the second registration collides and the Negate entry
  // stays untouched.
  EXPECT_EQ(second, first);
  EXPECT_EQ(EntryBytes(CodeAddress(HookTargetNegate)), originalNegate);
  EXPECT_EQ(HookTargetNegate(5), -5);
}

TEST_F(FuncHookerTest, MatchesNamesIgnoringCase) {
  TFuncHookInfo* info =
      hooker->HookAddress("LoadStringA", CodeAddress(HookTargetTriple), CodeAddress(PlusHundred));
  EXPECT_EQ(hooker->FindHook("loadstringa"), info);
  EXPECT_EQ(hooker->FindHook("LOADSTRINGA"), info);
  EXPECT_EQ(hooker->FindHook("LoadString"), nullptr);
  // Removal matches names ignoring case too.
  hooker->UnhookFunc("loadSTRINGa");
  EXPECT_EQ(hooker->FindHook("LoadStringA"), nullptr);
}

TEST_F(FuncHookerTest, UnhookFuncRestoresTheSavedBytesAndTheRealFunction) {
  TFuncHookInfo* info =
      hooker->HookFunc("HookTargetTriple", kTargetModule, CodeAddress(PlusHundred));
  ASSERT_NE(info, nullptr);
  const TPatch saved = info->SavedBytes();
  hooker->UnhookFunc("HookTargetTriple");
  EXPECT_EQ(EntryBytes(CodeAddress(HookTargetTriple)), saved);
  EXPECT_EQ(hooker->FindHook("HookTargetTriple"), nullptr);
  // The real function is back: 2 × 3 = 6.
  EXPECT_EQ(HookTargetTriple(2), 6);
  hooker->UnhookFunc("HookTargetTriple");  // no longer registered: nothing happens
  EXPECT_EQ(HookTargetTriple(3), 9);
}

TEST_F(FuncHookerTest, CallUnhookedReachesTheRealFunctionAndPutsThePatchBack) {
  TFuncHookInfo* info =
      hooker->HookFunc("HookTargetTriple", kTargetModule, CodeAddress(TripleThroughReal));
  ASSERT_NE(info, nullptr);
  // The patch is rewritten after each call, so the next one is intercepted too: 3 × 3 + 1000 =
  // 1009.
  EXPECT_EQ(HookTargetTriple(2), 1006);
  EXPECT_TRUE(info->Hooked());
  EXPECT_EQ(EntryBytes(info->Target()), info->PatchBytes());
  EXPECT_EQ(HookTargetTriple(3), 1009);
}

TEST_F(FuncHookerTest, AReplacementThatRaisesLeavesThePatchInPlace) {
  TFuncHookInfo* info =
      hooker->HookFunc("HookTargetTriple", kTargetModule, CodeAddress(TripleThenRaise));
  ASSERT_NE(info, nullptr);
  const int realCalls = HookTargetRealCalls();
  // The exception passes through the patched entry back to the caller.
  EXPECT_THROW(HookTargetTriple(2), std::runtime_error);
  EXPECT_EQ(HookTargetRealCalls(), realCalls + 1) << "the real function was not reached";
  EXPECT_TRUE(info->Hooked());
  EXPECT_EQ(EntryBytes(info->Target()), info->PatchBytes());
}

TEST_F(FuncHookerTest, CallUnhookedWithoutAnInterceptionJustRuns) {
  // No hook is registered, so the work just runs: 4 × 3 = 12.
  EXPECT_EQ(hooker->CallUnhooked("HookTargetTriple", [] { return HookTargetTriple(4); }), 12);
}

TEST_F(FuncHookerTest, WorkThatRemovesTheInterceptionLeavesItOut) {
  hooker->HookFunc("HookTargetTriple", kTargetModule, CodeAddress(PlusHundred));
  // The work unhooks; CallUnhooked must not put the patch back afterwards.
  hooker->CallUnhooked("HookTargetTriple", [&] { hooker->UnhookFunc("HookTargetTriple"); });
  EXPECT_EQ(EntryBytes(CodeAddress(HookTargetTriple)), originalTriple);
  EXPECT_EQ(HookTargetTriple(1), 3);
}

TEST_F(FuncHookerTest, OtherThreadsNeitherPatchNorTakeThePatchOut) {
  TFuncHookInfo* info =
      hooker->HookFunc("HookTargetTriple", kTargetModule, CodeAddress(PlusHundred));
  ASSERT_NE(info, nullptr);
  bool raised = false;
  std::thread([&] {
    // Per the expectations below, Unhook from another thread does nothing and CallUnhooked there
    // raises EHookError.
    info->Unhook();
    try {
      hooker->CallUnhooked("HookTargetTriple", [] { return HookTargetTriple(1); });
    } catch (const EHookError&) {
      raised = true;
    }
  }).join();
  EXPECT_TRUE(raised);
  EXPECT_TRUE(info->Hooked());
  EXPECT_EQ(EntryBytes(info->Target()), info->PatchBytes());

  hooker->UnhookFunc("HookTargetTriple");
  TFuncHookInfo* fresh = nullptr;
  std::thread([&] {
    // Registering from another thread records the hook but writes no patch.
    fresh = hooker->HookAddress("HookTargetTriple", CodeAddress(HookTargetTriple),
                                CodeAddress(PlusHundred));
  }).join();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->Hooked());
  EXPECT_EQ(HookTargetTriple(1), 3);
}

// Three interceptions stacked on one entry: each saved the bytes the one before wrote, so
// only removal in reverse order of registration gives the original entry back.
TEST_F(FuncHookerTest, DestructionRemovesInterceptionsInReverseOrder) {
  for (const char* name : {"First", "Second", "Third"}) {
    ASSERT_TRUE(hooker->HookAddress(name, CodeAddress(HookTargetTriple), CodeAddress(PlusHundred))
                    ->Hooked());
  }
  // Stacking: the second hook saved the jump the first one wrote.
  EXPECT_EQ(hooker->FindHook("Second")->SavedBytes(), hooker->FindHook("First")->PatchBytes());
  EXPECT_EQ(HookTargetTriple(1), 101);
  // The destructor must undo Third, Second, then First.
  hooker.reset();
  EXPECT_EQ(EntryBytes(CodeAddress(HookTargetTriple)), originalTriple);
  EXPECT_EQ(HookTargetTriple(1), 3);
}

TEST(FuncHookerCreate, RunsTheSubclassesInitHooks) {
  struct Installing : TFuncHooker {
    void InitHooks() override {
      HookAddress("HookTargetNegate", CodeAddress(HookTargetNegate), CodeAddress(PlusHundred));
    }
  };
  // Create constructs the subclass and runs its InitHooks, so the hook is active as soon as Create
  // returns.
  auto hooker = TFuncHooker::Create<Installing>();
  EXPECT_EQ(HookTargetNegate(1), 101);
  hooker.reset();
  // Destroying the hooker removes the hook InitHooks made.
  EXPECT_EQ(HookTargetNegate(1), -1);
}

}  // namespace
}  // namespace platform
