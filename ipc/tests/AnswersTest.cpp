/*
 * Tests that the answer list attached to the process's notifier evaluates its named expressions
 * for each received packet, with the packet's fields readable as IPC_ variables, and that the
 * IPC_Send, IPC_AddAnswer and IPC_DelAnswer expression functions behave as their names say. The
 * fixture sets a recording notifier class before StartUnits, so the global notifier is built as
 * that class, and restores the previous class after EndUnits. Packets go straight into DoReceive
 * with no transport; only the last test sends over the loopback bus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "exp/OrvExp.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/Notifier.h"
#include "ipc/NotifyAnswers.h"
#include "ipc/Units.h"
#include "ipc/tests/BusTestSupport.h"

namespace ipc {
namespace {

// What the recording notifier keeps of each sent packet; hasObject only records whether OBJ was
// non-empty.
struct Sent {
  std::string receiver;
  int32_t msgId;
  std::string msg;
  bool hasObject;
};

// A notifier without a transport: it keeps what it sends, or fails when told to.
class TRecordingNotify : public TCustomNotify {
  NIMBREL_CLASS(TRecordingNotify, TCustomNotify)

  std::vector<Sent> sent;
  bool failSending = false;

 protected:
  // Throwing here lets a test see how IPC_Send reports a failed send: it yields "No".
  void DoSend(TNotifyPacket& packet) override {
    if (failSending)
      throw base::EOSError("send failed");
    sent.push_back({packet.Receiver, packet.MsgId, packet.MSG, !packet.OBJ.empty()});
  }
};

// The process's notifier is a recording one; the bus's units (and with them the engine
// and the three functions) start fresh for each test.
class Answers : public ::testing::Test {
 protected:
  // The class must be set before StartUnits creates the global notifier; otherwise the reference
  // dynamic_cast below throws std::bad_cast.
  void SetUp() override {
    previousClass_ = &NotifierClass();
    SetNotifierClass(TRecordingNotify::StaticClass());
    StartUnits();
    notifier_ = &dynamic_cast<TRecordingNotify&>(GlobalNotifier());
  }
  // Undoes SetUp in reverse order, leaving the notifier class as it was before the test.
  void TearDown() override {
    EndUnits();
    SetNotifierClass(*previousClass_);
  }

  // A compile failure is reported as a test failure with the translator's error text, and "<no
  // tree>" matches no expected value.
  std::string Eval(const std::string& text) {
    expr::TExpressionPtr node = expr::CompileExp(text);
    EXPECT_TRUE(node) << text << ": " << expr::ExpTranslator()->ErrorText();
    if (!node)
      return "<no tree>";
    node->Evaluate(-1);
    return node->AsString();
  }

  // Delivers a packet as if it had been received; the first test reads these fixed values back
  // through the IPC_ variables, with Dispatcher appearing as IPC_Sender.
  void Receive(const std::string& msg, const base::TObject* object = nullptr) {
    TNotifyPacket packet;
    packet.Receiver = "*";
    packet.Dispatcher = "PC1";
    packet.MsgId = 4138;
    packet.UserName = "ann";
    packet.ProcessId = 77;
    packet.MSG = msg;
    packet.PrgName = "nimbrel";
    packet.SetObj(object);
    notifier_->DoReceive(packet);
  }

  TAnswerList& List() { return AnswersOf(*notifier_); }

  const base::ClassInfo* previousClass_ = nullptr;
  TRecordingNotify* notifier_ = nullptr;
};

void SetHandled(TCustomNotify&, TNotifyPacket&, bool& handled) {
  handled = true;
}

TEST_F(Answers, RunAfterAHandlerThatSetHandledWithTheIPCVariables) {
  // The handler marks the packet handled, yet the answer still runs afterwards.
  ASSERT_NE(dynamic_cast<TAnswerList*>(notifier_->Answers()), nullptr);
  notifier_->AddHandler(TNotifyPacketEvent::Of<&SetHandled>());
  List().AddAnswer("copy", "Assign('seen', IPC_MSG + '/' + IPC_Sender)");
  Receive("hello");
  EXPECT_EQ(Eval("seen"), "hello/PC1");
  EXPECT_EQ(Eval("IPC_Receiver"), "*");
  EXPECT_EQ(Eval("IPC_MsgId + 0"), "4138");
  EXPECT_EQ(Eval("IPC_UserName"), "ann");
  EXPECT_EQ(Eval("IPC_PrgName"), "nimbrel");
  EXPECT_EQ(Eval("IPC_ProcessId + 0"), "77");
  EXPECT_EQ(Eval("IPC_OBJ + 0"), "0");
  // A second packet overwrites seen, so the variables reflect the packet now being answered.
  Receive("x");
  EXPECT_EQ(Eval("seen"), "x/PC1");
  notifier_->RemoveHandler(TNotifyPacketEvent::Of<&SetHandled>());
}

TEST_F(Answers, EachPacketEvaluatesTheAnswersAfresh) {
  // Three packets give n = 3: the expression is evaluated once per packet.
  List().AddAnswer("count", "Assign('n', Accumulate(1))");
  for (int i = 0; i < 3; ++i)
    Receive("tick");
  EXPECT_EQ(Eval("n"), "3");
}

TEST_F(Answers, AFailingAnswerDoesNotStopTheNext) {
  // Its only condition is false, so this answer fails when evaluated; the next one must still run.
  List().AddAnswer("broken", "Case(1 > 2, 1)");
  List().AddAnswer("after", "Assign('after', 'ran')");
  Receive("x");
  EXPECT_EQ(Eval("after"), "ran");
}

TEST_F(Answers, IPCSendWithTheCodeAloneBroadcastsAnEmptyText) {
  EXPECT_EQ(Eval("IPC_Send(4138)"), "Yes");
  ASSERT_EQ(notifier_->sent.size(), 1u);
  EXPECT_EQ(notifier_->sent[0].msgId, 4138);
  EXPECT_EQ(notifier_->sent[0].msg, "");
  // Either an empty receiver or "*" counts as a broadcast.
  EXPECT_TRUE(notifier_->sent[0].receiver.empty() || notifier_->sent[0].receiver == "*");
}

TEST_F(Answers, IPCSendWithAReceiverReachesThatMachineOnly) {
  EXPECT_EQ(Eval("IPC_Send(4148, 'x', 'PC2')"), "Yes");
  ASSERT_EQ(notifier_->sent.size(), 1u);
  EXPECT_EQ(notifier_->sent[0].msgId, 4148);
  EXPECT_EQ(notifier_->sent[0].msg, "x");
  EXPECT_EQ(notifier_->sent[0].receiver, "PC2");
}

TEST_F(Answers, IPCSendIsFalseWhenSendingFails) {
  notifier_->failSending = true;
  EXPECT_EQ(Eval("IPC_Send(4138, 'x')"), "No");
}

TEST_F(Answers, IPCSendForwardsOnlyTheObjectOfThePacketBeingAnswered) {
  TNotifyPacket carried;
  carried.MSG = "inside";
  List().AddAnswer("forward", "IPC_Send(4138, 'fwd', '', IPC_OBJ)");
  // IPC_OBJ + 1 is not the reference of the current object, so nothing is attached to this send.
  List().AddAnswer("forged", "IPC_Send(4138, 'forged', '', IPC_OBJ + 1)");
  Receive("with object", &carried);
  EXPECT_NE(Eval("IPC_OBJ + 0"), "0");
  ASSERT_EQ(notifier_->sent.size(), 2u);
  EXPECT_TRUE(notifier_->sent[0].hasObject);
  EXPECT_FALSE(notifier_->sent[1].hasObject);
  std::string reference = Eval("IPC_OBJ + 0");
  // The next packet frees the object: its old reference finds nothing any more.
  Receive("plain");
  EXPECT_EQ(Eval("IPC_OBJ + 0"), "0");
  // ObjectOf maps a reference number back to its object; once the next packet arrives, the old
  // number maps to nullptr.
  EXPECT_EQ(List().ObjectOf(std::stoi(reference)), nullptr);
}

// Names compare without regard to case: 'A' replaces 'a', and the replacement moves to the end of
// the list, after 'b'.
TEST_F(Answers, IPCAddAnswerReplacesAnAnswerOfTheSameName) {
  EXPECT_EQ(Eval("IPC_AddAnswer('a', '1')"), "Yes");
  EXPECT_EQ(Eval("IPC_AddAnswer('b', '2')"), "Yes");
  EXPECT_EQ(Eval("IPC_AddAnswer('A', '3')"), "Yes");
  ASSERT_EQ(List().Count(), 2);
  EXPECT_EQ(List().Name(0), "b");
  EXPECT_EQ(List().Name(1), "A");
  List().Expression(1)->Evaluate(-1);
  EXPECT_EQ(List().Expression(1)->AsString(), "3");
}

TEST_F(Answers, AnAnswerThatDoesNotCompileAddsAndRemovesNothing) {
  List().AddAnswer("a", "1");
  // IPC_AddAnswer still yields Yes for text that does not compile, but 'a' keeps its old
  // expression.
  EXPECT_EQ(Eval("IPC_AddAnswer('a', '1 +')"), "Yes");
  ASSERT_EQ(List().Count(), 1);
  List().Expression(0)->Evaluate(-1);
  EXPECT_EQ(List().Expression(0)->AsString(), "1");
}

TEST_F(Answers, IPCDelAnswerOfAnUnknownNameYieldsTrueAndChangesNothing) {
  List().AddAnswer("a", "1");
  EXPECT_EQ(Eval("IPC_DelAnswer('nope')"), "Yes");
  EXPECT_EQ(List().Count(), 1);
  EXPECT_EQ(Eval("IPC_DelAnswer('A')"), "Yes");
  EXPECT_EQ(List().Count(), 0);
}

// In one pass, 'self' deletes itself and 'later' before 'later' runs, so that variable is never
// assigned and evaluates to its own name. 'new' is added mid-pass but runs only on the next
// packet.
TEST_F(Answers, AnswersMayChangeTheListWhileItRuns) {
  List().AddAnswer("self", "IPC_DelAnswer('self') & IPC_DelAnswer('later')");
  List().AddAnswer("later", "Assign('later', 'ran')");
  List().AddAnswer("adder",
                   "IPC_AddAnswer('new', 'Assign(''new'', ''ran'')') & IPC_DelAnswer('adder')");
  Receive("x");
  EXPECT_EQ(Eval("later"), "later");
  EXPECT_EQ(Eval("new"), "new");
  ASSERT_EQ(List().Count(), 1);
  EXPECT_EQ(List().Name(0), "new");
  Receive("y");
  EXPECT_EQ(Eval("new"), "ran");
}

void Ignore(TCustomNotify&, TNotifyPacket&, bool&) {}

// The whole road on the loopback bus: an answer added by an expression sees a datagram
// that another expression sent.
TEST(AnswersOnTheBus, AnAnswerSeesANotificationSentByAnExpression) {
  // No fixture here: the real mail-slot notifier gets a free mailbox and a handler, and then
  // receives the datagram that its own IPC_Send broadcast.
  StartUnits();
  dynamic_cast<TMailSlotNotify&>(GlobalNotifier()).SetMailBox(testing::FreeMailBox("A"));
  RegisterNotifyHandler(TNotifyPacketEvent::Of<&Ignore>());
  auto run = [](const char* text) {
    expr::TExpressionPtr node = expr::CompileExp(text);
    if (node)
      node->Evaluate(-1);
    return node ? node->AsString() : std::string("<no tree>");
  };
  EXPECT_EQ(run("IPC_AddAnswer('echo', 'Assign(''got'', IPC_MSG)')"), "Yes");
  EXPECT_EQ(run("IPC_Send(4138, 'over the bus')"), "Yes");
  // Delivery is asynchronous, so the test polls until the answer has assigned got.
  EXPECT_TRUE(testing::WaitUntil([&] { return run("got") == "over the bus"; }));
  UnregisterNotifyHandler(TNotifyPacketEvent::Of<&Ignore>());
  EndUnits();
}

}  // namespace
}  // namespace ipc
