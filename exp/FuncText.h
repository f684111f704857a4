// Built-in text functions: trimming, lengths and positions, sub-texts and fields,
// repetition, letter case, wildcard matching and amounts in words. Positions count from 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exp/FuncConversion.h"

namespace expr {

class TExp_RTrim : public TStrFunction {
  EXP_CLASS(TExp_RTrim)
 public:
  void Calc() override;
};

class TExp_LTrim : public TStrFunction {
  EXP_CLASS(TExp_LTrim)
 public:
  void Calc() override;
};

class TExp_Trim : public TStrFunction {
  EXP_CLASS(TExp_Trim)
 public:
  void Calc() override;
};

// Length in bytes.
class TExp_Length : public TExp_ToInt {
  EXP_CLASS(TExp_Length)
 public:
  void Calc() override;
};

// Code of the first character; 0 for the empty text.
class TExp_ASC : public TExp_Length {
  EXP_CLASS(TExp_ASC)
 public:
  void Calc() override;
};

// Position of the text P1 in the text P2.
class TExp_Pos : public TP2Function {
  EXP_CLASS(TExp_Pos)
 public:
  bool CheckType() override;
  void Calc() override;
};

// Position of the last occurrence of the character P1 in the text P2.
class TExp_RPos : public TExp_Pos {
  EXP_CLASS(TExp_RPos)
 public:
  void Calc() override;
};

// Number of fields of P1 separated by the text P2.
class TExp_SubStrCount : public TExp_Pos {
  EXP_CLASS(TExp_SubStrCount)
 public:
  void Calc() override;
};

// "$": with an integer P2 the bytes of P1 from P2, at most P3 of them; otherwise field
// P3 (from 0) of P1 separated by the text P2.
class TExp_SubS : public TStrFunction {
  EXP_CLASS(TExp_SubS)
 public:
  int MinArgs() const override { return 3; }
  void Calc() override;

 protected:
  virtual std::string CopyBytes(std::string_view text, int from, int count) const;
};

// "SubS": the positional form never splits a double-byte character.
class TExp_SubSValid : public TExp_SubS {
  EXP_CLASS(TExp_SubSValid)

 protected:
  std::string CopyBytes(std::string_view text, int from, int count) const override;
};

// The character P1 repeated P2 times.
class TExp_ChrS : public TP2Function {
  EXP_CLASS(TExp_ChrS)
 public:
  bool CheckType() override;
  void Calc() override;
};

class TExp_Upper : public TStrFunction {
  EXP_CLASS(TExp_Upper)
 public:
  void Calc() override;
};

class TExp_Lower : public TStrFunction {
  EXP_CLASS(TExp_Lower)
 public:
  void Calc() override;
};

// Lower case, then an ASCII first letter upper-cased.
class TExp_UpLower : public TStrFunction {
  EXP_CLASS(TExp_UpLower)
 public:
  void Calc() override;
};

class TExp_Like : public TP2Function {
  EXP_CLASS(TExp_Like)
 public:
  bool CheckType() override;
  void Calc() override;
};

// The text P1 against any number of patterns, tried in order until one matches. Only
// the patterns up to the first match are evaluated.
class TExp_LikeAny : public TExp_Like {
  EXP_CLASS(TExp_LikeAny)
 public:
  TExp_LikeAny() { SetArgsInSlots(false); }
  int ExtraArgs() const override { return 9999; }
  int ArgCount() const override { return 1 + static_cast<int>(FPatterns.size()); }
  TExpression* GetArg(int index) const override;
  TExpressionPtr SetArg(int index, TExpressionPtr arg) override;
  void Evaluate(std::int32_t stamp) override;

 private:
  std::vector<TExpressionPtr> FPatterns;
};

// "RMB", "MoneyStr": the amount P1 in words by the money format P2.
class TExp_RMBFormat : public TP2Function {
  EXP_CLASS(TExp_RMBFormat)
 public:
  bool CheckType() override;
  void Calc() override;
};

// The wildcard walk of "Like": "*" any run, "?" one byte, case-sensitive. Once the
// pattern is used up the walk does not go back, so "abab" does not match "*ab".
bool LikeMatch(std::string_view text, std::string_view pattern);

// Fields of text separated by sep, quoted parts skipped: "a,b,c" has 3, "a," has 1.
int CountSubFields(std::string_view text, std::string_view sep);

// Letter case by the system locale, through Unicode; texts that do not convert change
// their ASCII letters only.
std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);

}  // namespace expr
