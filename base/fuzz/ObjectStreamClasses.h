// A persistent class with a field of every kind, so the object-stream fuzz target
// reaches every value reader; also used to make its corpus seeds.
#pragma once

#include <array>

#include "base/objects/OrvClass.h"

namespace base::fuzzing {

// TFuzzAll declares one member for each FieldKind it passes to the declarer, so a stream that
// names this class drives the matching readers and writers in FieldValues.cpp; Child has the
// class's own type, so a stream may nest it to any depth.
class TFuzzAll : public TBaseObject {
  NIMBREL_CLASS(TFuzzAll, TBaseObject)
  std::unique_ptr<TFuzzAll> Child;
  std::unique_ptr<TList> Objects;
  std::unique_ptr<TStoredStrList> Stored;
  std::unique_ptr<TStringList> Lines;
  std::unique_ptr<TStringList> Typed;
  // These four share std::string but differ on reading: Short is cut to kMaxShortStringLength,
  // Secret is unscrambled, and Text and Buffer are taken as read.
  std::string Text, Secret, Buffer, Short;
  uint8_t Colour = 0, U13 = 0, B17 = 0, S29 = 0;
  int32_t I9 = 0, I12 = 0;
  int8_t I10 = 0;
  int16_t I11 = 0;
  uint16_t U14 = 0, B18 = 0, S30 = 0;
  uint32_t U15 = 0, B19 = 0, S31 = 0;
  bool B16 = false;
  char C20 = 0;
  double R21 = 0, D23 = 0, T26 = 0;
  float F22 = 0;
  long double E24 = 0;
  int64_t I25 = 0;
  // Its stored condition in DefineFields looks only at byte 0, so a value whose first byte is zero
  // is left out when written, whatever the other 31 bytes hold.
  std::array<uint8_t, 32> S34{};
  Variant V37;
  std::array<uint8_t, 12> P38{};

  // The last argument of each declaration is its stored condition, so a field still at its zero or
  // empty default is not written.
  void DefineFields(FieldMode mode, FieldVisitor& visitor) override {
    TBaseObject::DefineFields(mode, visitor);
    FieldDeclarer f(mode, visitor);
    f.Object("Child", FieldKind::Object, Child, Child != nullptr);
    f.Object("Objects", FieldKind::ObjectList, Objects, Objects != nullptr);
    f.Object("Stored", FieldKind::ObjectList, Stored, Stored != nullptr);
    f.Object("Lines", FieldKind::StringList, Lines, Lines != nullptr);
    // Typed passes ltStringList as its list type, so WriteStringList writes no list-type name
    // before its strings; it does that only for a field whose type is ltUnknown.
    f.Object("Typed", FieldKind::StringList, Typed, Typed != nullptr, ltStringList);
    f.Value("Text", FieldKind::String, Text, !Text.empty());
    f.Value("Secret", FieldKind::ScrambledString, Secret, !Secret.empty());
    f.Value("Buffer", FieldKind::CharBuffer, Buffer, !Buffer.empty());
    f.Value("Short", FieldKind::ShortString, Short, !Short.empty());
    // Colour is streamed as one of these names; on reading, a name not in the list leaves Colour
    // unchanged.
    f.Enumeration("Colour", Colour, "Red,Green,Blue", Colour != 0);
    f.Value("I9", FieldKind::Integer, I9, I9 != 0);
    f.Value("I10", FieldKind::Int8, I10, I10 != 0);
    f.Value("I11", FieldKind::Int16, I11, I11 != 0);
    f.Value("I12", FieldKind::Int32, I12, I12 != 0);
    f.Value("U13", FieldKind::UInt8, U13, U13 != 0);
    f.Value("U14", FieldKind::UInt16, U14, U14 != 0);
    f.Value("U15", FieldKind::UInt32, U15, U15 != 0);
    f.Value("B16", FieldKind::Boolean, B16, B16);
    f.Value("B17", FieldKind::ByteBool, B17, B17 != 0);
    f.Value("B18", FieldKind::WordBool, B18, B18 != 0);
    f.Value("B19", FieldKind::LongBool, B19, B19 != 0);
    f.Value("C20", FieldKind::Char, C20, C20 != 0);
    f.Value("R21", FieldKind::Real, R21, R21 != 0);
    f.Value("F22", FieldKind::Single, F22, F22 != 0);
    f.Value("D23", FieldKind::Double, D23, D23 != 0);
    f.Value("E24", FieldKind::Extended, E24, E24 != 0);
    f.Value("I25", FieldKind::Int64, I25, I25 != 0);
    f.Value("T26", FieldKind::DateTime, T26, T26 != 0);
    f.Value("S29", FieldKind::Set8, S29, S29 != 0);
    f.Value("S30", FieldKind::Set16, S30, S30 != 0);
    f.Value("S31", FieldKind::Set32, S31, S31 != 0);
    f.Value("S34", FieldKind::Set256, S34, S34[0] != 0);
    f.Value("V37", FieldKind::Variant, V37, !V37.IsEmpty());
    f.Value("P38", FieldKind::Bytes, P38, P38[0] != 0);
  }
};

// The object-stream target runs this once, through a static initializer, before its first
// LoadObject.
inline void RegisterFuzzClasses() {
  RegisterBaseClasses();
  RegisterObjectClasses({&TFuzzAll::StaticClass()});
}

}  // namespace base::fuzzing
