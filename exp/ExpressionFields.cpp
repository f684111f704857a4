// The persistent fields of expression nodes: a tree is written and read as nested object
// records, each node with its type, value, format and arguments.
#include <charconv>
#include <optional>
#include <string>

#include "platform/AsciiCase.h"
#include "base/Exceptions.h"
#include "exp/Expression.h"

namespace expr {
namespace {

constexpr std::string_view kArgPrefix = "SubExp";

// One argument position seen as an object field. Reading stores through SetArg, so a
// node whose arguments live in a list of its own takes them the same way as one with
// slots.
struct TArgField {
  TExpression* Node;
  int Index;
};

base::ObjectRef ArgRef(TArgField& field) {
  return base::ObjectRef{&field,
                         [](void* f) -> base::TObject* {
                           auto* arg = static_cast<TArgField*>(f);
                           return arg->Node->GetArg(arg->Index);
                         },
                         [](void* f, std::unique_ptr<base::TObject> object) {
                           auto* arg = static_cast<TArgField*>(f);
                           TExpressionPtr node =
                               base::DowncastOwned<TExpression>(std::move(object));
                           // Emptying a position past the end of a list must not grow the list.
                           if (!node && arg->Node->GetArg(arg->Index) == nullptr)
                             return;
                           // The previous occupant comes back from SetArg and is freed here.
                           arg->Node->SetArg(arg->Index, std::move(node));
                         },
                         &TExpression::StaticClass()};
}

// The position a field name "SubExp<n>" stands for.
std::optional<int> ArgIndexOf(std::string_view name) {
  if (name.size() <= kArgPrefix.size() ||
      !platform::SameTextAscii(name.substr(0, kArgPrefix.size()), kArgPrefix))
    return std::nullopt;
  std::string_view digits = name.substr(kArgPrefix.size());
  int index = -1;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size() || index < 0)
    return std::nullopt;
  return index;
}

}  // namespace

void TExpression::DefineFields(base::FieldMode mode, base::FieldVisitor& visitor) {
  base::TBaseObject::DefineFields(mode, visitor);
  base::FieldDeclarer fields(mode, visitor);
  // The enumeration's underlying byte; a byte outside the types is refused after reading.
  fields.Value("DataType", base::FieldKind::UInt8, reinterpret_cast<std::uint8_t&>(FDataType),
               true);
  // Each type keeps its whole value: reals and date-times as extended reals, the small
  // types as integers.
  switch (FDataType) {
    case edtString:
      fields.Value("Value", base::FieldKind::String, FString, !FString.empty());
      break;
    case edtInteger:
    case edtBoolean:
    case edtChar:
      fields.Value("Value", base::FieldKind::Integer, FSmall, true);
      break;
    case edtReal:
    case edtDateTime:
      fields.Value("Value", base::FieldKind::Extended, FReal, true);
      break;
    default:
      break;
  }
  fields.Object("FormatExp", base::FieldKind::Object, FFormatExp, FFormatExp != nullptr);

  // A node being read has no arguments yet, so it declares the one position the reader
  // is looking for.
  std::optional<std::string_view> wanted;
  if (mode == base::FieldMode::Read)
    wanted = visitor.WantedName();
  if (wanted) {
    if (std::optional<int> index = ArgIndexOf(*wanted)) {
      TArgField field{this, *index};
      fields.Ref(*wanted, base::FieldKind::Object, ArgRef(field), GetArg(*index) != nullptr);
    }
    return;
  }
  int count = FArgsInSlots ? std::min(ArgCount(), static_cast<int>(FArgs.size())) : ArgCount();
  for (int i = 0; i < count; ++i) {
    TArgField field{this, i};
    std::string name = std::string(kArgPrefix) + std::to_string(i);
    fields.Ref(name, base::FieldKind::Object, ArgRef(field), GetArg(i) != nullptr);
  }
}

void TExpression::AfterRead(base::TObjReader& reader) {
  base::TBaseObject::AfterRead(reader);
  if (FDataType > edtUndetermined)
    throw base::EReadError("Invalid property value");
}

}  // namespace expr
