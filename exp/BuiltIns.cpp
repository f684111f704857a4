/*
 * Pairs each built-in function name with the node class that implements it and registers every
 * pair with a TFunctionList. A function-local table lists one row per name, and registration looks
 * each name up by the row's Id through LoadExpString, so the name that is registered comes from
 * the string table in use at that moment. Several rows share a class, so pairs such as ToInt and
 * StoI, Neg and "-", or Not and "!" register different names that build the same kind of node.
 * After the table, the list is given the class it keeps for calls to custom functions.
 */
#include "exp/BuiltIns.h"

#include <array>

#include "exp/FuncControl.h"
#include "exp/FuncConversion.h"
#include "exp/FuncNumeric.h"
#include "exp/FuncSystem.h"
#include "exp/FuncText.h"
#include "exp/StringTable.h"
#include "exp/Variables.h"

namespace expr {
namespace {

// A built-in name: its string-table identifier, its untranslated text and its class. The
// registered name is read from the string table, so a language file can translate it;
// argument counts are stated by the classes (MinArgs, ExtraArgs).
struct TBuiltIn {
  // Identifier passed to LoadExpString; in the table the ids run consecutively from 65104 to
  // 65188, one per row.
  int Id;
  const char* Name;
  // Class information of the node class that the name creates; the same pointer may appear in
  // several rows.
  TExpressionClass Class;
};

// One row per built-in name, in registration order.
const std::array<TBuiltIn, kFunctionNameCount>& BuiltInTable() {
  // A function-local static is built on the first call, after the StaticClass functions it calls,
  // which are themselves function-local statics, so no order of static initialisation across files
  // matters. kFunctionNameCount must equal the number of rows: a brace list longer than the array
  // does not compile, and a shorter one leaves trailing rows with Id 0 and a null Class that the
  // loop below would still register.
  static const std::array<TBuiltIn, kFunctionNameCount> table = {{
      {65104, "ToInt", &TExp_ToInt::StaticClass()},
      {65105, "ToReal", &TExp_ToReal::StaticClass()},
      {65106, "ToBool", &TExp_ToBool::StaticClass()},
      {65107, "ToChar", &TExp_ToChar::StaticClass()},
      {65108, "ToStr", &TExp_ToStr::StaticClass()},
      {65109, "ToTime", &TExp_ToTime::StaticClass()},
      {65110, "StoN", &TExp_ToReal::StaticClass()},
      {65111, "StoI", &TExp_ToInt::StaticClass()},
      {65112, "Chr", &TExp_ToChar::StaticClass()},
      {65113, "RTrim", &TExp_RTrim::StaticClass()},
      {65114, "LTrim", &TExp_LTrim::StaticClass()},
      {65115, "Trim", &TExp_Trim::StaticClass()},
      {65116, "Len", &TExp_Length::StaticClass()},
      {65117, "Pos", &TExp_Pos::StaticClass()},
      {65118, "RPos", &TExp_RPos::StaticClass()},
      {65119, "ASC", &TExp_ASC::StaticClass()},
      {65120, "$", &TExp_SubS::StaticClass()},
      {65121, "SubS", &TExp_SubSValid::StaticClass()},
      {65122, "SubSCount", &TExp_SubStrCount::StaticClass()},
      {65123, "ChrS", &TExp_ChrS::StaticClass()},
      {65124, "Upper", &TExp_Upper::StaticClass()},
      {65125, "Lower", &TExp_Lower::StaticClass()},
      {65126, "UpLower", &TExp_UpLower::StaticClass()},
      {65127, "StrCount", &TExp_SubStrCount::StaticClass()},
      {65128, "Abs", &TExp_Abs::StaticClass()},
      {65129, "Sin", &TExp_Sin::StaticClass()},
      {65130, "Cos", &TExp_Cos::StaticClass()},
      {65131, "ArcTan", &TExp_ArcTan::StaticClass()},
      {65132, "Ln", &TExp_Ln::StaticClass()},
      {65133, "Sqr", &TExp_Sqr::StaticClass()},
      {65134, "Sqrt", &TExp_Sqrt::StaticClass()},
      {65135, "PI", &TExp_Pi::StaticClass()},
      {65136, "π", &TExp_Pi::StaticClass()},
      {65137, "Frac", &TExp_Frac::StaticClass()},
      {65138, "Int", &TExp_Int::StaticClass()},
      {65139, "-", &TExp_Neg::StaticClass()},
      {65140, "Neg", &TExp_Neg::StaticClass()},
      {65141, "Order", &TExp_Order::StaticClass()},
      {65142, "Random", &TExp_Random::StaticClass()},
      {65143, "Round", &TExp_Round::StaticClass()},
      {65144, "Trunc", &TExp_Trunc::StaticClass()},
      {65145, "fDiv", &TExp_RealDiv::StaticClass()},
      {65146, "iDiv", &TExp_IntDiv::StaticClass()},
      {65147, "Mod", &TExp_Mod::StaticClass()},
      {65148, "rRound", &TExp_rRound::StaticClass()},
      {65149, "!", &TExp_Not::StaticClass()},
      {65150, "Not", &TExp_Not::StaticClass()},
      {65151, "Odd", &TExp_Odd::StaticClass()},
      {65152, "VarExist", &TExp_VarExist::StaticClass()},
      {65153, "Like", &TExp_Like::StaticClass()},
      {65154, "LikeAny", &TExp_LikeAny::StaticClass()},
      {65155, "Min", &TExp_Min::StaticClass()},
      {65156, "Max", &TExp_Max::StaticClass()},
      {65157, "iif", &TExp_Iif::StaticClass()},
      {65158, "Case", &TExp_Case::StaticClass()},
      {65159, "Decode", &TExp_Decode::StaticClass()},
      {65160, "累加", &TExp_Accumulator::StaticClass()},
      {65161, "Accumulate", &TExp_Accumulator::StaticClass()},
      {65162, "PriorValue", &TExp_PriorValue::StaticClass()},
      {65163, "Zero", &TExp_Zero::StaticClass()},
      {65164, "Void", &TExp_Void::StaticClass()},
      {65165, "Var", &TExp_VarRef::StaticClass()},
      {65166, "VarDef", &TExp_VarDef::StaticClass()},
      {65167, "Assign", &TExp_VarAssign::StaticClass()},
      {65168, "Loop", &TExp_Loop::StaticClass()},
      {65169, "Do", &TExp_Do::StaticClass()},
      {65170, "DiskFree", &TExp_DiskFree::StaticClass()},
      {65171, "DiskSize", &TExp_DiskSize::StaticClass()},
      {65172, "Mem", &TExp_Mem::StaticClass()},
      {65173, "RMB", &TExp_RMBFormat::StaticClass()},
      {65174, "MoneyStr", &TExp_RMBFormat::StaticClass()},
      {65175, "Input", &TExp_Input::StaticClass()},
      {65176, "Display", &TExp_Display::StaticClass()},
      {65177, "Sure", &TExp_Sure::StaticClass()},
      {65178, "TickCount", &TExp_TickCount::StaticClass()},
      {65179, "DefFunc", &TCustomFunction::StaticClass()},
      {65180, "Argv", &TExp_CustFuncParam::StaticClass()},
      {65181, "ExpandEDS", &TExp_ExpandEDS::StaticClass()},
      {65182, "ExpressDir", &TExp_ExpressDir::StaticClass()},
      {65183, "RegValue", &TExp_RegValue::StaticClass()},
      {65184, "Exec", &TExp_Exec::StaticClass()},
      {65185, "Wait", &TExp_Wait::StaticClass()},
      {65186, "Open", &TExp_Open::StaticClass()},
      {65187, "Hint", &TExp_Hint::StaticClass()},
      {65188, "ShortCut", &TExp_ToShortCut::StaticClass()},
  }};
  return table;
}

}  // namespace

// Names are read at call time, so the string table must already be loaded; registering again after
// a language change yields the names of the new language.
void RegisterBuiltInFunctions(TFunctionList& list) {
  for (const TBuiltIn& row : BuiltInTable())
    list.RegisterFunction(LoadExpString(row.Id), row.Class);
  // Set after every row is registered.
  list.SetCustomCallClass(&TExp_CustFuncRef::StaticClass());
}

}  // namespace expr
