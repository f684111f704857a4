/*
 * Exercises TCustomNotify with no transport: TKeepingNotify stores each sent packet as text, and
 * the tests feed packets straight into DoReceive. Dispatch runs handlers in registration order. A
 * handler that sets handled stops the later handlers but not the answers object, and a throwing
 * handler does not stop the rest. Changes made to the registry during dispatch take effect without
 * calling removed handlers or new ones early. The registry starts listening with its first handler
 * and stops with its last, and it matches handlers by method rather than by object.
 */
#include "ipc/CustomNotify.h"

#include <gtest/gtest.h>

#include "base/AppPaths.h"
#include "base/Exceptions.h"
#include "ipc/tests/BusTestSupport.h"
#include "platform/SystemIdentity.h"

namespace ipc {
namespace {

using testing::Recorder;

// A notifier without a transport: it keeps what it sends.
class TKeepingNotify : public TCustomNotify {
  NIMBREL_CLASS(TKeepingNotify, TCustomNotify)

  std::vector<std::string> sent;

 protected:
  // Saving the packet as text lets a test load it back and inspect every field that Notify filled
  // in.
  void DoSend(TNotifyPacket& packet) override { sent.push_back(packet.SaveToText()); }
};

// Counts how often the notifier runs its answers after a dispatch, through a counter the test
// owns.
struct CountingAnswers : TNotifyAnswers {
  explicit CountingAnswers(int& runs) : runs(runs) {}
  void Run(TCustomNotify&, TNotifyPacket&) override { ++runs; }
  int& runs;
};

class Dispatch : public ::testing::Test {
 protected:
  void Receive(const std::string& text) {
    TNotifyPacket packet;
    packet.MSG = text;
    notifier_.DoReceive(packet);
  }
  // Each Tag instantiates a distinct method, so several recorders can be registered at once. The
  // same method on two objects counts as one handler, as the registry tests show.
  template <int Tag>
  TNotifyPacketEvent Handler(Recorder& recorder) {
    return TNotifyPacketEvent::Of<&Recorder::Handle<Tag>>(recorder);
  }

  TKeepingNotify notifier_;
  Recorder first_, second_, third_;
  // Which handler ran, in order, across all three recorders.
  std::vector<int> order_;
};

TEST_F(Dispatch, CallsHandlersInRegistrationOrder) {
  first_.action = [&](TNotifyPacket&, bool&) { order_.push_back(1); };
  second_.action = [&](TNotifyPacket&, bool&) { order_.push_back(2); };
  third_.action = [&](TNotifyPacket&, bool&) { order_.push_back(3); };
  // Registered as 3, 1, 2, so the order seen can only come from registration, not from the tags or
  // the recorders.
  notifier_.AddHandler(Handler<3>(third_));
  notifier_.AddHandler(Handler<1>(first_));
  notifier_.AddHandler(Handler<2>(second_));
  Receive("x");
  EXPECT_EQ(order_, (std::vector<int>{3, 1, 2}));
}

TEST_F(Dispatch, HandledStopsLaterHandlersButNotTheAnswers) {
  int answerRuns = 0;
  notifier_.SetAnswers(std::make_unique<CountingAnswers>(answerRuns));
  first_.action = [](TNotifyPacket&, bool& handled) { handled = true; };
  notifier_.AddHandler(Handler<1>(first_));
  notifier_.AddHandler(Handler<2>(second_));
  Receive("x");
  EXPECT_EQ(first_.seen.size(), 1u);
  EXPECT_TRUE(second_.seen.empty());
  EXPECT_EQ(answerRuns, 1);
}

TEST_F(Dispatch, AFailingHandlerDoesNotStopTheNext) {
  first_.action = [](TNotifyPacket&, bool&) { throw base::Exception("first fails"); };
  second_.action = [](TNotifyPacket&, bool&) { throw std::runtime_error("second fails"); };
  notifier_.AddHandler(Handler<1>(first_));
  notifier_.AddHandler(Handler<2>(second_));
  notifier_.AddHandler(Handler<3>(third_));
  Receive("x");
  // Both a base::Exception and a std::runtime_error were thrown before it, yet the third handler
  // still sees the text.
  EXPECT_EQ(third_.Texts(), (std::vector<std::string>{"x"}));
}

TEST_F(Dispatch, AHandlerRemovedDuringDispatchIsNotCalled) {
  auto doomed = std::make_unique<Recorder>();
  first_.action = [&](TNotifyPacket&, bool&) {
    // As when a handler closes a window whose destructor unregisters its handler.
    notifier_.RemoveHandler(Handler<2>(*doomed));
    // From here the second handler's object is freed, so dispatch must skip the removed entry
    // rather than call into it; two handlers remain.
    doomed.reset();
  };
  notifier_.AddHandler(Handler<1>(first_));
  notifier_.AddHandler(Handler<2>(*doomed));
  notifier_.AddHandler(Handler<3>(third_));
  Receive("x");
  EXPECT_EQ(third_.seen.size(), 1u);
  EXPECT_EQ(notifier_.HandlerCount(), 2);
}

TEST_F(Dispatch, AHandlerAddedDuringDispatchWaitsForTheNextPacket) {
  // Added while "one" is being dispatched, the second handler sees only "two".
  first_.action = [&](TNotifyPacket&, bool&) { notifier_.AddHandler(Handler<2>(second_)); };
  notifier_.AddHandler(Handler<1>(first_));
  Receive("one");
  Receive("two");
  EXPECT_EQ(second_.Texts(), (std::vector<std::string>{"two"}));
}

TEST_F(Dispatch, AHandlerThatRemovesItselfAndEveryOtherStillEndsCleanly) {
  first_.action = [&](TNotifyPacket&, bool&) {
    notifier_.RemoveHandler(Handler<1>(first_));
    notifier_.RemoveHandler(Handler<2>(second_));
  };
  notifier_.AddHandler(Handler<1>(first_));
  notifier_.AddHandler(Handler<2>(second_));
  Receive("x");
  EXPECT_TRUE(second_.seen.empty());
  // Removing the last handler, even from inside dispatch, turns listening off.
  EXPECT_FALSE(notifier_.Listening());
}

TEST(HandlerRegistry, FirstHandlerStartsListeningAndTheLastStopsIt) {
  TKeepingNotify notifier;
  Recorder a, b;
  const auto handlerA = TNotifyPacketEvent::Of<&Recorder::Handle<1>>(a);
  const auto handlerB = TNotifyPacketEvent::Of<&Recorder::Handle<2>>(b);
  notifier.AddHandler(handlerA);
  EXPECT_TRUE(notifier.Listening());
  notifier.AddHandler(handlerB);
  notifier.RemoveHandler(handlerA);
  EXPECT_TRUE(notifier.Listening());
  notifier.RemoveHandler(handlerB);
  EXPECT_FALSE(notifier.Listening());
  notifier.RemoveHandler(handlerB);  // not registered: nothing happens
  EXPECT_EQ(notifier.HandlerCount(), 0);
}

TEST(HandlerRegistry, TheSameMethodOfASecondObjectIsTheSameHandler) {
  TKeepingNotify notifier;
  Recorder a, b;
  notifier.AddHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(a));
  notifier.AddHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(b));
  // Registering a through the same method again is also a duplicate, so the count stays at 1.
  notifier.AddHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(a));
  EXPECT_EQ(notifier.HandlerCount(), 1);
  // Looking up through b finds the entry registered for a, at index 0.
  EXPECT_EQ(notifier.IndexOfHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(b)), 0);
  TNotifyPacket packet;
  notifier.DoReceive(packet);
  EXPECT_EQ(a.seen.size(), 1u);  // the first registration's object is the one called
  EXPECT_TRUE(b.seen.empty());
  // Removing through the other object removes it too.
  notifier.RemoveHandler(TNotifyPacketEvent::Of<&Recorder::Handle<>>(b));
  EXPECT_EQ(notifier.HandlerCount(), 0);
}

void FreeHandler(TCustomNotify&, TNotifyPacket& packet, bool&) {
  packet.MSG = "seen by a free function";
}

TEST(HandlerRegistry, FreeFunctionsAreHandlersToo) {
  TKeepingNotify notifier;
  notifier.AddHandler(TNotifyPacketEvent::Of<&FreeHandler>());
  TNotifyPacket packet;
  notifier.DoReceive(packet);
  EXPECT_EQ(packet.MSG, "seen by a free function");
}

TEST(Notify, SendsAPacketWithTheCallersValuesAndThisSendersIdentity) {
  TKeepingNotify notifier;
  // The arguments are code, receiver, object and text. A null object leaves OBJ empty, while
  // dispatcher, user, process id and program name come from this process.
  notifier.Notify(4148, "PC2", nullptr, "no carrier");
  ASSERT_EQ(notifier.sent.size(), 1u);
  TNotifyPacket packet;
  packet.LoadFromText(notifier.sent[0]);
  EXPECT_EQ(packet.MsgId, 4148);
  EXPECT_EQ(packet.Receiver, "PC2");
  EXPECT_EQ(packet.MSG, "no carrier");
  EXPECT_EQ(packet.OBJ, "");
  EXPECT_EQ(packet.Dispatcher, platform::ComputerName());
  EXPECT_EQ(packet.UserName, platform::UserName());
  EXPECT_EQ(packet.ProcessId, static_cast<uint32_t>(::getpid()));
  EXPECT_EQ(packet.PrgName, base::GetAppName());
}

}  // namespace
}  // namespace ipc
