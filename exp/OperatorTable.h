// The language's binary operators in one table: how each is written, how tightly it binds
// and which node joins its operands. The translator's scanner, its precedence and its
// joins all read this table, so an operator is added or changed in one row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exp/Operators.h"
#include "exp/Variables.h"

namespace expr {

// Operator codes, each the index of its row in kOperators.
enum TExpOperator : std::uint8_t {
  eoPower,
  eoMul,
  eoDiv,
  eoAdd,
  eoSub,
  eoEqu,
  eoNotEqu,
  eoGreat,
  eoGorE,
  eoLess,
  eoLorE,
  eoIn,
  eoAnd,
  eoOr,
  eoFormat,
  eoAssign,
  // What follows the last operand: binds loosest, so it closes every pending join.
  eoEnd,
};

struct TOperatorRow {
  TExpOperator Code;
  // Written exactly so; empty for the end.
  std::string_view Symbol;
  // A second spelling as a word in capitals: any letter case, and not followed by a
  // character of a name.
  std::string_view Word;
  // Binding level; lower binds tighter, equal levels join left to right.
  std::uint8_t Level;
  // The node that joins the two operands; nothing for the format (the right operand
  // becomes the left one's format) and the end.
  const base::ClassInfo& (*NodeClass)();
};

inline constexpr std::array kOperators = {
    TOperatorRow{eoPower, "^", "", 0, &TExp_Power::StaticClass},
    TOperatorRow{eoMul, "*", "", 1, &TExp_Mul::StaticClass},
    TOperatorRow{eoDiv, "/", "", 1, &TExp_Div::StaticClass},
    TOperatorRow{eoAdd, "+", "", 2, &TExp_Add::StaticClass},
    TOperatorRow{eoSub, "-", "", 2, &TExp_Sub::StaticClass},
    TOperatorRow{eoEqu, "=", "", 3, &TExp_Equ::StaticClass},
    TOperatorRow{eoNotEqu, "<>", "", 3, &TExp_NotEqu::StaticClass},
    TOperatorRow{eoGreat, ">", "", 3, &TExp_Great::StaticClass},
    TOperatorRow{eoGorE, ">=", "", 3, &TExp_GorE::StaticClass},
    TOperatorRow{eoLess, "<", "", 3, &TExp_Less::StaticClass},
    TOperatorRow{eoLorE, "<=", "", 3, &TExp_LorE::StaticClass},
    TOperatorRow{eoIn, "$", "", 3, &TExp_In::StaticClass},
    TOperatorRow{eoAnd, "&", "AND", 4, &TExp_And::StaticClass},
    TOperatorRow{eoOr, "|", "OR", 5, &TExp_Or::StaticClass},
    TOperatorRow{eoFormat, ":", "", 6, nullptr},
    TOperatorRow{eoAssign, ":=", "", 7, &TExp_VarAssign::StaticClass},
    TOperatorRow{eoEnd, "", "", 8, nullptr},
};

constexpr int kOperatorCount = static_cast<int>(kOperators.size());

// Codes index the table, and the end closes it.
constexpr bool OperatorRowsInCodeOrder() {
  for (std::size_t i = 0; i < kOperators.size(); ++i)
    if (kOperators[i].Code != i)
      return false;
  return kOperators.back().Code == eoEnd;
}
static_assert(OperatorRowsInCodeOrder());

// No operator may bind looser than the end, or a join would be left pending when the
// operands run out.
constexpr bool EndBindsLoosest() {
  for (const TOperatorRow& row : kOperators)
    if (row.Level > kOperators[eoEnd].Level)
      return false;
  return true;
}
static_assert(EndBindsLoosest());

inline const TOperatorRow& OperatorRow(TExpOperator op) {
  return kOperators[op];
}

// The node class joining operands of op; nothing for the format and the end.
inline TExpressionClass OperatorClass(TExpOperator op) {
  const TOperatorRow& row = kOperators[op];
  return row.NodeClass ? &row.NodeClass() : nullptr;
}

}  // namespace expr
