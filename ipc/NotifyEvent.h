// TNotifyPacketEvent: a notification handler, a procedure bound to an object.
//
// Like the class library's method pointers it is two words, the procedure and the
// object. The registry compares only the procedure: the same method of two objects is
// one handler. Each (class, method) pair gets a trampoline of its own, so the
// trampoline's address identifies the method.
#pragma once

namespace ipc {

class TCustomNotify;
class TNotifyPacket;

class TNotifyPacketEvent {
 public:
  using Procedure = void (*)(void* object, TCustomNotify& sender, TNotifyPacket& packet,
                             bool& handled);

  // A method of an object: TNotifyPacketEvent::Of<&TForm::HandleNotify>(form).
  template <auto Method, class T>
  static TNotifyPacketEvent Of(T& object) {
    return TNotifyPacketEvent(
        [](void* self, TCustomNotify& sender, TNotifyPacket& packet, bool& handled) {
          (static_cast<T*>(self)->*Method)(sender, packet, handled);
        },
        &object);
  }

  // A free function: TNotifyPacketEvent::Of<&HandleNotify>().
  template <auto Function>
  static TNotifyPacketEvent Of() {
    return TNotifyPacketEvent([](void*, TCustomNotify& sender, TNotifyPacket& packet,
                                 bool& handled) { Function(sender, packet, handled); },
                              nullptr);
  }

  void operator()(TCustomNotify& sender, TNotifyPacket& packet, bool& handled) const {
    procedure_(object_, sender, packet, handled);
  }

  bool SameProcedure(const TNotifyPacketEvent& other) const {
    return procedure_ == other.procedure_;
  }
  void* Object() const { return object_; }

 private:
  TNotifyPacketEvent(Procedure procedure, void* object) : procedure_(procedure), object_(object) {}

  Procedure procedure_;
  void* object_;
};

}  // namespace ipc
