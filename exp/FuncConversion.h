// Built-in functions that convert a value to another type, and the key-name conversion
// of "ShortCut". Each takes one argument of any type.
#pragma once

#include <string_view>

#include "exp/FunctionBases.h"

namespace expr {

class TExp_ToInt : public TFunction {
  EXP_CLASS(TExp_ToInt)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_ToReal : public TFunction {
  EXP_CLASS(TExp_ToReal)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_ToBool : public TFunction {
  EXP_CLASS(TExp_ToBool)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_ToChar : public TFunction {
  EXP_CLASS(TExp_ToChar)
 public:
  bool CheckType() override;
  void Calc() override;
};

// The argument's text under its own format.
class TExp_ToStr : public TFunction {
  EXP_CLASS(TExp_ToStr)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_ToTime : public TFunction {
  EXP_CLASS(TExp_ToTime)
 public:
  bool CheckType() override;
  void Calc() override;
};

// The menu shortcut code of a key text such as "Ctrl+S".
class TExp_ToShortCut : public TExp_ToInt {
  EXP_CLASS(TExp_ToShortCut)
 public:
  void Calc() override;
};

// Shortcut code of a key text: modifiers "Shift+" (0x2000), "Ctrl+" (0x4000) and "Alt+"
// (0x8000) in any order and case, then a key name ("A", "5", "F1".."F12", "Enter",
// "Esc", "PgUp", "Del", ...) whose virtual-key code is added; 0 for a text that names no
// key.
int TextToShortCut(std::string_view text);

}  // namespace expr
