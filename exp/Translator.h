// The translator turns the text of an expression into a tree of nodes. Syntax and type
// errors never raise: they set ErrorCode (with Position at the fault), free every partial
// tree and make Translate return nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exp/FunctionList.h"
#include "exp/OperatorTable.h"
#include "exp/Variables.h"

namespace expr {

// Error codes; 1 to 11 as the message table has them, 12 for a text beyond the limits of
// nesting and size that keep translation and evaluation within the stack.
enum TExpError : std::uint8_t {
  eeNone = 0,
  eeUndefinedVar = 1,
  eeBadFunction = 2,
  eeQuote = 3,
  eeBracket = 4,
  eeBadOperand = 5,
  eeBadOperator = 6,
  eeBadArgument = 7,
  eeTypeMismatch = 8,
  eeNeedOperand = 9,
  eeNeedBracket = 10,
  eeTooFewArgs = 11,
  eeTooComplex = 12,
};

// The work item of one parse level: an operand and the operator that follows it.
struct TExpNode {
  TExpressionPtr Exp;
  TExpOperator Op = eoEnd;
  // Height of the operand's tree, which the nesting limit bounds.
  int Depth = 1;
};

class TExpTranslator {
 public:
  TExpTranslator();
  virtual ~TExpTranslator();
  TExpTranslator(const TExpTranslator&) = delete;
  TExpTranslator& operator=(const TExpTranslator&) = delete;

  // The tree of text, owned by the caller, or nothing with ErrorCode set.
  TExpressionPtr Translate(std::string_view text);

  virtual TExpressionPtr ParseRange(int last);
  virtual TExpressionPtr ParseCall(int close);
  virtual std::string ErrorMessage() const;
  // ErrorMessage, then the source text with "[错]" before the character at Position.
  virtual std::string ErrorText() const;

  int ErrorCode() const { return FErrorCode; }
  int Position() const { return FPosition; }
  const std::string& Text() const { return FText; }
  TFunctionList& Functions() { return FFunctions; }
  TExpressionClass OpClass(TExpOperator op) const { return OperatorClass(op); }

  // Limits that keep recursion far from the end of the stack.
  static constexpr int kMaxNesting = 200;
  static constexpr int kMaxTreeDepth = 1000;
  static constexpr std::size_t kMaxTextSize = 1 << 20;

 private:
  class TNestingGuard;

  void SetError(TExpError code);
  void SetCharSets();
  void ExpandDirectives();
  TExpressionPtr ParseOperand(int last, int& depth);
  TExpOperator ScanOperator(int last);
  TExpressionPtr Reduce(std::vector<TExpNode>& list);
  bool Join(TExpNode& left, TExpNode& right);
  TExpressionPtr Fold(TExpressionPtr node);
  std::string ScanName(int last);
  bool IsIdentStart(unsigned char c) const { return FIdentStart[c]; }
  bool IsIdentChar(unsigned char c) const { return FIdentChars[c]; }

  std::uint8_t FErrorCode = 0;
  std::string FText;
  int FPosition = 1;
  TFunctionList FFunctions;
  std::array<bool, 256> FIdentStart{};
  std::array<bool, 256> FIdentChars{};
  // Nesting level of the current ParseRange, and the level at which an operator scan set
  // code 6, so a call only takes ",", ")" of its own level as the end of an argument.
  int FNesting = 0;
  int FErrorNesting = 0;
  // Height of the tree the last ParseRange or ParseCall returned.
  int FResultDepth = 1;
};

// The program's translator and its unit functions.
TExpTranslator* ExpTranslator();
TExpressionPtr CompileExp(std::string_view text);

// Creates the translator and frees it.
void StartTranslator();
void EndTranslator();

}  // namespace expr
