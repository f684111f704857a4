// Typed values and expression nodes. A plain TExpression is a constant; operator and
// function nodes derive from it, compute their value from their arguments and keep it in
// the same value block, so a parent reads a child's result exactly as it reads a constant.
#pragma once

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/objects/BaseObject.h"

namespace expr {

enum TExpDataType : std::uint8_t {
  edtInteger = 0,
  edtReal = 1,
  edtBoolean = 2,
  edtChar = 3,
  edtString = 4,
  edtDateTime = 5,
  edtUndetermined = 6,
};

// Characters for false and true, and words for false and true. The multi-language
// component may replace them; each is at most 10 characters.
extern std::array<char, 2> BoolChars;
extern std::array<std::string, 2> BoolStrs;

class TExpression;
class TArithmeticRegion;
using TExpressionPtr = std::unique_ptr<TExpression>;

// A class reference: the class information of the object model, whose virtual
// constructor the registry, cloning and the object reader use.
using TExpressionClass = const base::ClassInfo*;

// A new node of the class (a TExpression descendant).
TExpressionPtr CreateExpression(const base::ClassInfo& expressionClass);

// Declares the class reference and the virtual constructor of a node class; the
// definition goes with the class's code.
#define EXP_CLASS(Self)                                 \
 public:                                                \
  static const ::base::ClassInfo& StaticClass();        \
  const ::base::ClassInfo& ClassType() const override { \
    return StaticClass();                               \
  }

#define EXP_CLASS_DEFINE(Self, Parent)                                 \
  const ::base::ClassInfo& Self::StaticClass() {                       \
    static const ::base::ClassInfo info(#Self, &Parent::StaticClass(), \
                                        ::base::ClassFactory<Self>()); \
    return info;                                                       \
  }

// Stamp of a node that was never evaluated.
constexpr std::int32_t kNewStamp = INT32_MAX;

// The stamp after s, wrapping as 32-bit arithmetic does.
constexpr std::int32_t NextStamp(std::int32_t s) {
  return s == INT32_MAX ? INT32_MIN : s + 1;
}

class TExpression : public base::TBaseObject {
  NIMBREL_CLASS(TExpression, base::TBaseObject)
  TExpression();
  ~TExpression() override;

  // "DataType", "Value" (by the type: text, integer or extended real), "FormatExp" and
  // one "SubExp<n>" per argument position; read arguments are stored with SetArg.
  void DefineFields(base::FieldMode mode, base::FieldVisitor& visitor) override;
  void AfterRead(base::TObjReader& reader) override;

  // --- the virtual operations, in their order ---
  // Computes the own value from the arguments' current values.
  virtual void Calc() {}
  // Settles DataType once the arguments are set; false means they do not fit.
  virtual bool CheckType();
  // Number of argument positions to visit.
  virtual int ArgCount() const;
  virtual TExpression* GetArg(int index) const;
  // Stores a node at a position and hands back the previous occupant.
  virtual TExpressionPtr SetArg(int index, TExpressionPtr arg);
  // Takes arg as argument index and returns true; on refusal arg stays with the caller.
  virtual bool AddArg(int index, TExpressionPtr& arg);
  virtual bool IsConstant() const;
  // The node's own deep copy (hides TBaseObject::Clone, which goes through a stream).
  virtual TExpressionPtr Clone() const;
  virtual void Evaluate(std::int32_t stamp);

  // --- value ---
  TExpDataType DataType() const { return FDataType; }
  void SetDataType(TExpDataType type) { FDataType = type; }
  std::int32_t Stamp() const { return FStamp; }
  // True for a node of TExpression itself (not a descendant).
  bool IsPlainConstant() const {
    if (FClassKind == kClassUnknown) [[unlikely]]
      FindClassKind();
    return FClassKind == kClassPlain;
  }
  // A plain constant with no arguments and no format: evaluating it changes nothing but
  // its stamp, which nothing reads, so evaluation may pass it by.
  bool IsBareValue() const { return !FFormatExp && FArgsInSlots && !FArgs[0] && IsPlainConstant(); }
  void SetStamp(std::int32_t stamp) { FStamp = stamp; }

  // The numeric types answer inline: evaluation reads them for every operand.
  std::int32_t AsInteger() const { return FDataType == edtInteger ? FSmall : ConvertToInteger(); }
  long double AsReal() const {
    if (FDataType == edtReal || FDataType == edtDateTime)
      return FReal;
    return FDataType == edtInteger ? FSmall : ConvertToReal();
  }
  bool AsBoolean() const;
  char AsChar() const;
  double AsDateTime() const;
  std::string AsString() const;

  void SetAsInteger(std::int32_t value);
  void SetAsReal(long double value);
  void SetAsBoolean(bool value);
  void SetAsChar(char value);
  void SetAsDateTime(double value);
  void SetAsString(std::string_view value);
  // Stores the text as the string value whatever DataType is.
  void SetRawString(std::string value) { FString = std::move(value); }

  TExpression* FormatExp() const { return FFormatExp.get(); }
  void SetFormatExp(TExpressionPtr format) {
    FFormatExp = std::move(format);
    ChangeShape();
  }

  // Changes whenever any node's argument or format is replaced, so that what was derived
  // from the shape of a tree can tell that it is out of date.
  static std::uint64_t ShapeGeneration() {
    return FShapeGeneration.load(std::memory_order_relaxed);
  }

  // Type and value block of source; a string source through its AsString.
  void AssignValue(const TExpression& source) {
    // Numbers copy without touching the text, the common case of every variable read.
    if (source.FDataType != edtString && source.FString.empty() && FString.empty()) {
      FDataType = source.FDataType;
      FSmall = source.FSmall;
      // The ten bytes as they are: two plain moves, where an x87 load and store of an
      // extended real cost several times as much.
      std::memcpy(&FReal, &source.FReal, 10);
      return;
    }
    AssignValueWithText(source);
  }
  // AssignValue, plus a copy of the source's format when this node has none.
  void Assign(const TExpression& source);
  // Any other persistent source: the object model's field-by-field copy.
  using base::TBaseObject::Assign;

  // The text of the value under the node's format (or the default one for its type).
  std::string FormatText() const;

 protected:
  // The memo test of Evaluate: false when the value is current for stamp; otherwise the
  // stamp is taken and the caller goes on evaluating.
  bool BeginEvaluate(std::int32_t stamp) {
    if (stamp == FStamp && stamp != -1)
      return false;
    FStamp = stamp;
    return true;
  }
  // Evaluates the arguments in order up to the first empty position.
  void EvaluateArgs(std::int32_t stamp);
  // The slots in use are exactly the positions up to the first empty one; plain values
  // need no evaluation.
  void EvaluateSlotArgs(std::int32_t stamp) {
    for (const auto& arg : FArgs) {
      if (!arg)
        break;
      if (!arg->IsBareValue())
        arg->Evaluate(stamp);
    }
  }
  // Copies the state a Clone shares with its original (stamp, arguments, value, format).
  void CloneInto(TExpression& copy) const;

  // Nodes whose arguments live elsewhere than the three slots (and override GetArg) clear
  // this, so evaluation asks them for their arguments instead of reading the slots.
  void SetArgsInSlots(bool inSlots) { FArgsInSlots = inSlots; }

  // Direct stores into the value block, for Calc of nodes that know their own type.
  // Argument slot i (0..2), for classes whose arguments always live in the slots.
  TExpression* SlotArg(int i) const { return FArgs[i].get(); }

  void StoreInteger(std::int32_t value) { FSmall = value; }
  void StoreReal(long double value) { FReal = value; }
  void StoreBoolean(bool value) { FSmall = value ? 1 : 0; }
  void StoreChar(char value) { FSmall = static_cast<unsigned char>(value); }
  void StoreString(std::string value) { FString = std::move(value); }
  const std::string& RawString() const { return FString; }

 private:
  // The operators evaluate their arguments through a region of this node's tree.
  friend class TArithmeticRegion;

  static void ChangeShape() { FShapeGeneration.fetch_add(1, std::memory_order_relaxed); }

  // Kept out of line so the evaluation paths that ask stay small.
  [[gnu::cold, gnu::noinline]] void FindClassKind() const;
  std::int32_t ConvertToInteger() const;
  long double ConvertToReal() const;
  void AssignValueWithText(const TExpression& source);

  TExpDataType FDataType = edtInteger;
  // The value block: FString for strings, FSmall for integer, boolean (low byte) and char
  // (low byte), FReal for real and date-time.
  std::string FString;
  std::int32_t FSmall = 0;
  long double FReal = 0;
  std::unique_ptr<TExpression> FFormatExp;
  std::array<std::unique_ptr<TExpression>, 3> FArgs;
  std::int32_t FStamp = kNewStamp;
  bool FArgsInSlots = true;
  // Whether the node's class is TExpression itself, found on first use.
  enum : std::uint8_t { kClassUnknown, kClassPlain, kClassDerived };
  mutable std::uint8_t FClassKind = kClassUnknown;

  static inline std::atomic<std::uint64_t> FShapeGeneration{1};
};

// A char constant for a one-character text, otherwise a string constant.
TExpressionPtr StrConst(std::string_view text);
TExpressionPtr IntConst(std::int32_t value);

// Name of a value type as nimbrelctl and messages show it ("integer", "real", ...).
const char* DataTypeName(TExpDataType type);

}  // namespace expr
