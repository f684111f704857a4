/*
 * Implements the value behaviour and the default tree operations of expression nodes. Evaluate
 * runs the stamp memo test, then the arguments, then takes an undetermined type from the first
 * argument, then the node's Calc. Getters convert from whichever field of the value block DataType
 * selects. Setters convert the incoming value into the current DataType without changing it. Clone
 * builds a node of the same class, copies the children recursively and finally copies value and
 * format through Assign.
 */
#include "exp/Expression.h"

#include <cfenv>
#include <cmath>

#include "base/DateTimeText.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/FormatDateTime.h"
#include "base/FormatSettings.h"
#include "base/Numbers.h"
#include "base/TextToFloat.h"
#include "exp/EvalLimits.h"
#include "platform/AsciiCase.h"

namespace expr {

// Index 0 is false and 1 is true; the setters and AsChar index these arrays with a bool.
std::array<char, 2> BoolChars = {'N', 'Y'};
std::array<std::string, 2> BoolStrs = {"No", "Yes"};

TExpressionPtr CreateExpression(const base::ClassInfo& expressionClass) {
  // When the created object is no TExpression, node stays empty and an EInvalidOperation naming
  // the class is raised.
  TExpressionPtr node = base::DowncastOwned<TExpression>(expressionClass.Create());
  if (!node)
    throw base::EInvalidOperation(expressionClass.Name() + " is no expression class");
  return node;
}

namespace {

[[noreturn]] void InvalidFloatOp() {
  throw base::EInvalidOp("Invalid floating point operation");
}

// The run-time library's Round: nearest, halves to even, as a 64-bit integer whose low 32
// bits the 32-bit value keeps; a value outside 64 bits is an invalid operation.
std::int32_t RoundToInt(long double value) {
  // The negated test also rejects NaN, since every comparison with NaN is false. The bound is
  // 2^63, so the int64 cast below is defined. Example: 3e9 becomes 3000000000, whose low 32 bits
  // read as int32 give -1294967296.
  if (!(std::fabs(value) < 9.2233720368547758e18L))
    InvalidFloatOp();
  // Uses the current rounding mode, which is round-to-nearest by default, so 2.5 gives 2 and 3.5
  // gives 4.
  long double rounded = std::nearbyintl(value);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)));
}

std::int32_t TruncToInt(long double value) {
  if (!(std::fabs(value) < 9.2233720368547758e18L))
    InvalidFloatOp();
  // The int64 cast truncates toward zero: -2.7 gives -2.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
}

std::int32_t LowByte(std::int32_t value) {
  // For example, 0x141 gives 0x41, and -1 gives 255.
  return value & 0xFF;
}

using platform::UpperAscii;

// A text that is no integer reads as 0.
std::int32_t IntegerOfText(std::string_view text) {
  try {
    // Only EConvertError is turned into 0; any other exception from StrToIntEx propagates.
    return base::StrToIntEx(text);
  } catch (const base::EConvertError&) {
    return 0;
  }
}

// A text that is no real number reads as 0.
long double RealOfText(std::string_view text) {
  long double value = 0;
  return base::TextToFloat(text, value) ? value : 0;
}

// Which parts the text holds decides how it is read: without the date separator a time,
// without the time separator a date, otherwise both.
double DateTimeOfText(std::string_view text) {
  const base::TFormatSettings& settings = base::FormatSettings();
  // An empty text holds neither separator and so is read as a time.
  if (text.find(settings.DateSeparator) == std::string_view::npos)
    return base::StrToTime(text, settings);
  if (text.find(settings.TimeSeparator) == std::string_view::npos)
    return base::StrToDate(text, settings);
  return base::StrToDateTime(text, settings);
}

bool MatchesTrueWord(std::string_view text) {
  // A one-character text is true when, upper-cased, it equals the true character (so "y" counts)
  // or the upper-cased true word.
  if (text.size() == 1)
    return platform::UpperAscii(text)[0] == BoolChars[1] ||
           platform::UpperAscii(text) == platform::UpperAscii(BoolStrs[1]);
  return platform::UpperAscii(text) == platform::UpperAscii(BoolStrs[1]);
}

}  // namespace

TExpression::TExpression() = default;
TExpression::~TExpression() = default;

void TExpression::FindClassKind() const {
  // Compared by identity of the class information; the result is cached in the mutable FClassKind.
  FClassKind = &ClassType() == &StaticClass() ? kClassPlain : kClassDerived;
}

// ---------------------------------------------------------------- default operations

bool TExpression::CheckType() {
  // Default for nodes that do not override it: with no first argument the type is real.
  FDataType = FArgs[0] ? FArgs[0]->FDataType : edtReal;
  return true;
}

int TExpression::ArgCount() const {
  // Counts up to the highest filled slot, so a gap (slot 1 empty, slot 2 filled) still gives 3,
  // while EvaluateArgs and CloneInto stop at the first empty slot.
  for (int i = 2; i >= 0; --i)
    if (FArgs[i])
      return i + 1;
  return 0;
}

TExpression* TExpression::GetArg(int index) const {
  return index >= 0 && index < 3 ? FArgs[index].get() : nullptr;
}

TExpressionPtr TExpression::SetArg(int index, TExpressionPtr arg) {
  // An out-of-range index hands arg straight back and leaves the shape generation unchanged.
  if (index < 0 || index >= 3)
    return arg;
  // The swap returns the previous occupant to the caller; the generation is bumped even when the
  // same node is stored again.
  std::swap(FArgs[index], arg);
  ChangeShape();
  return arg;
}

bool TExpression::AddArg(int index, TExpressionPtr& arg) {
  if (!arg)
    return false;
  SetArg(index, std::move(arg));
  return true;
}

// A node with no arguments counts as constant.
bool TExpression::IsConstant() const {
  int count = ArgCount();
  for (int i = 0; i < count; ++i) {
    TExpression* arg = GetArg(i);
    if (arg && !arg->IsConstant())
      return false;
  }
  return true;
}

void TExpression::CloneInto(TExpression& copy) const {
  // Copying the stamp makes the copy, once Assign has given it the value, count as already
  // evaluated for that stamp.
  copy.FStamp = FStamp;
  int count = ArgCount();
  for (int i = 0; i < count; ++i) {
    TExpression* arg = GetArg(i);
    if (!arg)
      break;
    copy.SetArg(i, arg->Clone());
  }
  // Runs after the arguments are set, copying the value and cloning the format only when the copy
  // has none.
  copy.Assign(*this);
}

TExpressionPtr TExpression::Clone() const {
  // ClassType is virtual, so the copy has the most derived class of this node.
  TExpressionPtr copy = CreateExpression(ClassType());
  CloneInto(*copy);
  return copy;
}

void TExpression::EvaluateArgs(std::int32_t stamp) {
  if (FArgsInSlots) {
    EvaluateSlotArgs(stamp);
    return;
  }
  int count = ArgCount();
  for (int i = 0; i < count; ++i) {
    TExpression* arg = GetArg(i);
    if (!arg)
      break;
    arg->Evaluate(stamp);
  }
}

void TExpression::Evaluate(std::int32_t stamp) {
  if (!BeginEvaluate(stamp))
    return;
  if (FArgsInSlots)
    EvaluateSlotArgs(stamp);
  else
    EvaluateArgs(stamp);
  // Runs after the arguments have been evaluated, so the first argument's run-time type is known.
  if (FDataType == edtUndetermined) {
    if (TExpression* first = GetArg(0))
      FDataType = first->FDataType;
  }
  Calc();
}

// ---------------------------------------------------------------- getters

std::int32_t TExpression::ConvertToInteger() const {
  switch (FDataType) {
    case edtInteger:
      return FSmall;
    case edtReal:
    case edtDateTime:
      return RoundToInt(FReal);
    case edtBoolean:
      return LowByte(FSmall) != 0 ? 1 : 0;
    case edtChar:
      return LowByte(FSmall);
    case edtString:
      return IntegerOfText(AsString());
    default:
      return 0;
  }
}

long double TExpression::ConvertToReal() const {
  switch (FDataType) {
    case edtInteger:
      return FSmall;
    case edtReal:
    case edtDateTime:
      return FReal;
    case edtBoolean:
      return LowByte(FSmall) != 0 ? 1 : 0;
    case edtChar:
      return LowByte(FSmall);
    case edtString:
      return RealOfText(AsString());
    default:
      return 0;
  }
}

// Numbers count as true only when positive, so -1 is false; a date-time is true when nonzero, a
// character only when it is the true character, and a text only when it is the true word, compared
// after upper-casing.
bool TExpression::AsBoolean() const {
  switch (FDataType) {
    case edtInteger:
      return FSmall > 0;
    case edtReal:
      return FReal > 0;
    case edtBoolean:
      return LowByte(FSmall) != 0;
    case edtChar: {
      return platform::UpperAscii(static_cast<char>(FSmall)) == BoolChars[1];
    }
    case edtString:
      return platform::UpperAscii(AsString()) == platform::UpperAscii(BoolStrs[1]);
    case edtDateTime:
      return FReal != 0;
    default:
      return false;
  }
}

char TExpression::AsChar() const {
  switch (FDataType) {
    case edtInteger:
      return static_cast<char>(FSmall);
    case edtReal:
      return static_cast<char>(TruncToInt(FReal));
    case edtBoolean:
      return BoolChars[LowByte(FSmall) != 0];
    case edtChar:
      return static_cast<char>(FSmall);
    default: {
      // An empty text has no first character: its character form is #0.
      std::string text = AsString();
      return text.empty() ? '\0' : text[0];
    }
  }
}

double TExpression::AsDateTime() const {
  switch (FDataType) {
    case edtInteger:
      return FSmall;
    case edtReal:
    case edtDateTime:
      return static_cast<double>(FReal);
    default:
      return DateTimeOfText(AsString());
  }
}

std::string TExpression::AsString() const {
  // An undetermined value has no text.
  if (FDataType == edtUndetermined)
    return {};
  // Without a format a string is its own text; this keeps variable look-ups cheap.
  if (FDataType == edtString && !FFormatExp)
    return FString;
  return FormatText();
}

std::string TExpression::FormatText() const {
  std::string format;
  if (FFormatExp) {
    // Guards against a format that reads this node's own variable and formats it again; the format
    // is evaluated under this node's stamp, so it is computed once per evaluation.
    CheckStackRoom();
    FFormatExp->Evaluate(FStamp);
    format = FFormatExp->AsString();
  }
  // The default formats of integer, boolean, char and string give the value's own text.
  switch (FDataType) {
    case edtInteger:
      // For example, 42 gives "42"; a real 0.1 under "%g" gives "0.1", and 1e20 gives "1e+20".
      return format.empty() ? std::to_string(FSmall) : base::SafeFormat(format, {FSmall});
    case edtReal:
      return base::SafeFormat(format.empty() ? "%g" : format, {FReal});
    case edtBoolean: {
      const std::string& word = BoolStrs[LowByte(FSmall) != 0];
      return format.empty() ? word : base::SafeFormat(format, {word});
    }
    case edtChar: {
      char c = static_cast<char>(FSmall);
      return format.empty() ? std::string(1, c) : base::SafeFormat(format, {c});
    }
    case edtString:
      return format.empty() ? FString : base::SafeFormat(format, {FString});
    case edtDateTime:
      return base::FormatDateTime(format.empty() ? "YYYY.MM.DD hh:nn:ss" : format,
                                  static_cast<double>(FReal));
    default:
      return {};
  }
}

// ---------------------------------------------------------------- setters

void TExpression::SetAsInteger(std::int32_t value) {
  // The type is kept and the value converted into it: SetAsInteger(300) on a char stores 300 &
  // 0xFF = 44, and 256 on a boolean stores 0, which is false.
  switch (FDataType) {
    case edtInteger:
      FSmall = value;
      break;
    case edtReal:
    case edtDateTime:
      FReal = value;
      break;
    case edtBoolean:
    case edtChar:
      FSmall = LowByte(value);
      break;
    case edtString:
      FString = std::to_string(value);
      break;
    default:
      break;
  }
}

void TExpression::SetAsReal(long double value) {
  switch (FDataType) {
    case edtInteger:
      // Rounds to nearest, so 2.5 stores 2; beyond 64 bits it raises EInvalidOp.
      FSmall = RoundToInt(value);
      break;
    case edtReal:
      FReal = value;
      break;
    case edtDateTime:
      FReal = static_cast<double>(value);
      break;
    case edtBoolean:
    case edtChar:
      FSmall = LowByte(RoundToInt(value));
      break;
    case edtString:
      FString = base::SafeFormat("%g", {value});
      break;
    default:
      break;
  }
}

void TExpression::SetAsBoolean(bool value) {
  switch (FDataType) {
    case edtInteger:
    case edtBoolean:
      FSmall = value ? 1 : 0;
      break;
    case edtReal:
    case edtDateTime:
      FReal = value ? 1 : 0;
      break;
    case edtChar:
      FSmall = static_cast<unsigned char>(BoolChars[value]);
      break;
    case edtString:
      FString = BoolStrs[value];
      break;
    default:
      break;
  }
}

void TExpression::SetAsChar(char value) {
  // Reading the byte unsigned keeps characters above 127 at codes 128..255 rather than negative
  // values.
  std::int32_t code = static_cast<unsigned char>(value);
  switch (FDataType) {
    case edtInteger:
    case edtBoolean:
    case edtChar:
      FSmall = code;
      break;
    case edtReal:
    case edtDateTime:
      FReal = code;
      break;
    case edtString:
      FString = std::string(1, value);
      break;
    default:
      break;
  }
}

void TExpression::SetAsDateTime(double value) {
  switch (FDataType) {
    case edtInteger:
      FSmall = RoundToInt(value);
      break;
    case edtReal:
    case edtDateTime:
      FReal = value;
      break;
    case edtBoolean:
      FSmall = 0;
      break;
    case edtChar:
      FSmall = LowByte(RoundToInt(value));
      break;
    case edtString:
      FString = base::DateTimeToStr(value);
      break;
    default:
      break;
  }
}

void TExpression::SetAsString(std::string_view value) {
  switch (FDataType) {
    case edtInteger:
      // Unlike ConvertToInteger, text that is not an integer raises StrToIntEx's EConvertError
      // here instead of storing 0.
      FSmall = base::StrToIntEx(value);
      break;
    case edtReal:
      FReal = RealOfText(value);
      break;
    case edtBoolean:
      FSmall = MatchesTrueWord(value) ? 1 : 0;
      break;
    case edtChar:
      // An empty text stores code 0.
      FSmall = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
      break;
    case edtString:
      FString = std::string(value);
      break;
    case edtDateTime:
      FReal = DateTimeOfText(value);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- copying

void TExpression::AssignValueWithText(const TExpression& source) {
  // Returns early on self-assignment. A string source is read through AsString, so its format is
  // applied to the copied text.
  if (&source == this)
    return;
  FDataType = source.FDataType;
  if (source.FDataType == edtString)
    FString = source.AsString();
  else if (!source.FString.empty() || !FString.empty())
    FString = source.FString;
  FSmall = source.FSmall;
  FReal = source.FReal;
}

void TExpression::Assign(const TExpression& source) {
  AssignValue(source);
  // A format this node already has is kept.
  if (!FFormatExp && source.FFormatExp)
    SetFormatExp(source.FFormatExp->Clone());
}

TExpressionPtr StrConst(std::string_view text) {
  auto node = std::make_unique<TExpression>();
  // "a" becomes a char constant; "ab" and "" become string constants.
  if (text.size() == 1) {
    node->SetDataType(edtChar);
    node->SetAsChar(text[0]);
  } else {
    node->SetDataType(edtString);
    node->SetAsString(text);
  }
  return node;
}

TExpressionPtr IntConst(std::int32_t value) {
  auto node = std::make_unique<TExpression>();
  // A new node is an integer, so the value goes into FSmall.
  node->SetAsInteger(value);
  return node;
}

const char* DataTypeName(TExpDataType type) {
  static const char* const names[] = {"integer", "real",     "boolean",     "char",
                                      "string",  "datetime", "undetermined"};
  // Any value past edtUndetermined is also reported as "undetermined".
  return type <= edtUndetermined ? names[type] : "undetermined";
}

}  // namespace expr
