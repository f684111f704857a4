// Datagrams whose attached object is damaged or hostile. The answer step rebuilds the
// object of every packet a copy receives, so nothing in an object stream may stop the
// copy: the object is refused (IPC_OBJ stays 0) and the packet is still dispatched.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/objects/tests/PersistenceTestSupport.h"
#include "exp/Translator.h"
#include "exp/Variables.h"
#include "ipc/MailSlotNotify.h"
#include "ipc/NotifyAnswers.h"
#include "ipc/OrvCompressor.h"
#include "ipc/Units.h"
#include "ipc/tests/BusTestSupport.h"

namespace ipc {
namespace {

using base::testing::StreamBytes;

// A packet as a sender makes it, its OBJ holding the object stream as SetObj would.
std::string DatagramWithObject(const std::string& objectStream) {
  TNotifyPacket packet;
  packet.Dispatcher = "PC9";
  packet.MsgId = 4138;
  packet.MSG = "object";
  packet.OBJ = CompressText(objectStream);
  return packet.SaveToText();
}

// The program's classes, as the program registers them, and a socketless notifier with
// its answer step and a handler that records every packet.
class ReceivedObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    StartUnits();
    notifier_ = std::make_unique<TMailSlotNotify>(std::make_shared<testing::NoMailSlots>());
    notifier_->AddHandler(TNotifyPacketEvent::Of<&testing::Recorder::Handle<>>(recorder_));
  }
  void TearDown() override {
    notifier_.reset();
    EndUnits();
  }

  // The object reference the answers saw for the last packet (0: no object).
  std::int32_t ObjectReference() {
    expr::TExpressionPtr node = expr::CompileExp("IPC_OBJ");
    if (!node)
      return -1;
    node->Evaluate(-1);
    return node->AsInteger();
  }

  testing::Recorder recorder_;
  std::unique_ptr<TMailSlotNotify> notifier_;
};

// A variable list whose "List" record names a list type that has no list class, in a
// stream that ends before the list's records do: the list was destroyed half-read,
// without the list it never got.
std::string ListlessVariableList() {
  StreamBytes stream;
  stream.Signature().Record("TVarList").EndFields().Record("TListContainer", "List");
  stream.Text("ListType", "UserDefine").Integer("ListCount", 0).EndFields().EndRecord();
  return stream.bytes();
}

TEST_F(ReceivedObjects, ADatagramWithAHalfReadVariableListIsDispatchedWithoutItsObject) {
  const std::string datagram = DatagramWithObject(ListlessVariableList());
  EXPECT_LT(datagram.size(), 200u);
  notifier_->ReceiveDatagram(datagram);
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].msg, "object");
  EXPECT_EQ(ObjectReference(), 0);

  // The copy goes on: the next packet's object is rebuilt as usual.
  expr::TVarList list;
  list.SetVar("x", expr::IntConst(5));
  base::TMemoryStream stream;
  base::SaveObject(stream, &list);
  notifier_->ReceiveDatagram(DatagramWithObject(stream.Bytes()));
  ASSERT_EQ(recorder_.seen.size(), 2u);
  const std::int32_t reference = ObjectReference();
  ASSERT_GT(reference, 0);
  auto* received = dynamic_cast<expr::TVarList*>(AnswersOf(*notifier_).ObjectOf(reference));
  ASSERT_NE(received, nullptr);
  ASSERT_NE(received->FindVar("x"), nullptr);
  EXPECT_EQ(received->FindVar("x")->AsInteger(), 5);
}

}  // namespace
}  // namespace ipc
