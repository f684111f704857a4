/*
 * Builds the engine's string resources from two constant tables, then registers them with the
 * platform string table for this module and unregisters them again. Function names take
 * consecutive identifiers from FunctionNameId in table order, and each message carries its own
 * identifier. g_Registered pairs the two calls: a repeated RegisterExpStrings, or an
 * UnregisterExpStrings without a registration before it, does nothing.
 */
#include "exp/StringTable.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/user32/StringTable.h"

namespace expr {
namespace {

// Pairs a message's identifier with its text.
struct TStringRow {
  int Id;
  std::string_view Text;
};

// The built-in names, in registration order (identifiers 65104..65188).
constexpr std::array<std::string_view, kFunctionNameCount> kFunctionNames = {
    "ToInt",     "ToReal",     "ToBool",     "ToChar",   "ToStr",     "ToTime",  "StoN",
    "StoI",      "Chr",        "RTrim",      "LTrim",    "Trim",      "Len",     "Pos",
    "RPos",      "ASC",        "$",          "SubS",     "SubSCount", "ChrS",    "Upper",
    "Lower",     "UpLower",    "StrCount",   "Abs",      "Sin",       "Cos",     "ArcTan",
    "Ln",        "Sqr",        "Sqrt",       "PI",       "π",         "Frac",    "Int",
    "-",         "Neg",        "Order",      "Random",   "Round",     "Trunc",   "fDiv",
    "iDiv",      "Mod",        "rRound",     "!",        "Not",       "Odd",     "VarExist",
    "Like",      "LikeAny",    "Min",        "Max",      "iif",       "Case",    "Decode",
    "累加",      "Accumulate", "PriorValue", "Zero",     "Void",      "Var",     "VarDef",
    "Assign",    "Loop",       "Do",         "DiskFree", "DiskSize",  "Mem",     "RMB",
    "MoneyStr",  "Input",      "Display",    "Sure",     "TickCount", "DefFunc", "Argv",
    "ExpandEDS", "ExpressDir", "RegValue",   "Exec",     "Wait",      "Open",    "Hint",
    "ShortCut"};

// Error codes 0..10 take consecutive identifiers from kSidErrorMessages; the remaining messages
// use their named identifiers, which start after a gap. The array size must match the number of
// rows.
constexpr std::array<TStringRow, 18> kMessages = {{
    {kSidErrorMessages + 0, "编译完成"},
    {kSidErrorMessages + 1, "变量没定义"},
    {kSidErrorMessages + 2, "无效函数名"},
    {kSidErrorMessages + 3, "引号不匹配"},
    {kSidErrorMessages + 4, "括号不匹配"},
    {kSidErrorMessages + 5, "无效操作数"},
    {kSidErrorMessages + 6, "无效操作符"},
    {kSidErrorMessages + 7, "无效参数"},
    {kSidErrorMessages + 8, "类型不匹配"},
    {kSidErrorMessages + 9, "需要操作数"},
    {kSidErrorMessages + 10, "需要括号"},
    {kSidErrorNotEnoughArgs, "参数不够"},
    {kSidNoMatchingResult, "函数没有匹配的返回值"},
    {kSidConfirmCaption, "确认"},
    {kSidTooComplex, "表达式太复杂"},
    {kSidCallsTooDeep, "函数调用嵌套太深"},
    {kSidArgvOutsideCall, "Argv 只能用在自定义函数中"},
    {kSidEvaluationLimit, "计算超出限制"},
}};

// Rebuilt on each call, so registering and unregistering pass the same identifier and text pairs.
std::vector<platform::StringResource> Resources() {
  std::vector<platform::StringResource> resources;
  // The index into kFunctionNames is also the offset from kSidFunctionNames, so reordering the
  // names changes their identifiers.
  for (int i = 0; i < kFunctionNameCount; ++i)
    resources.push_back({static_cast<unsigned>(FunctionNameId(i)), kFunctionNames[i]});
  for (const TStringRow& row : kMessages)
    resources.push_back({static_cast<unsigned>(row.Id), row.Text});
  return resources;
}

// A plain flag rather than an owning registration object: a program that ends without
// EndUnits must not unregister from tables the user32 library has already destroyed.
bool g_Registered = false;

}  // namespace

std::string LoadExpString(int id) {
  // Reads from the platform table rather than from the arrays here, so callers get whatever text
  // is registered there.
  return platform::LoadResString(static_cast<unsigned>(id));
}

void RegisterExpStrings() {
  // Returns early once registered, so the texts are added only once until UnregisterExpStrings.
  if (g_Registered)
    return;
  platform::RegisterStrings(platform::ThisModule(), Resources());
  g_Registered = true;
}

void UnregisterExpStrings() {
  if (!g_Registered)
    return;
  // Passes the same rebuilt list that registration used.
  platform::UnregisterStrings(platform::ThisModule(), Resources());
  g_Registered = false;
}

}  // namespace expr
