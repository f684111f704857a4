/*
 * Turns expression text into a tree of nodes, with the 1-based cursor FPosition shared by every
 * scanning step. Translate resets the state and splices the value of each "{$i …}" directive into
 * the text. It then calls ParseRange, which gathers operand–operator pairs through ParseOperand
 * and ScanOperator and hands them to Reduce. Reduce joins the pairs by operator level through
 * Join, and Fold turns constant subtrees into plain constants. A call's arguments are parsed by a
 * nested ParseRange that stops with code 6 at "," or ")", and ParseCall clears that code. One
 * translator lives in g_Translator, and CompileExp gives nothing until StartTranslator has run.
 */
#include "exp/Translator.h"

#include <algorithm>
#include <memory>

#include "base/LocalText.h"
#include "base/Numbers.h"
#include "base/TextToFloat.h"
#include "exp/Operators.h"
#include "exp/Scanner.h"
#include "exp/StringTable.h"
#include "platform/CodePage.h"

namespace expr {
namespace {

// Made by StartTranslator and freed by EndTranslator; while it is empty, CompileExp returns
// nullptr.
std::unique_ptr<TExpTranslator> g_Translator;

// A spelling of an operator as the scan tries it: its length, its row, and whether it is
// the row's word or its symbol.
struct TSpellingStart {
  std::uint8_t Length = 0;
  TExpOperator Code = eoEnd;
  bool Word = false;
};
// The add lambda throws while the table is built at compile time, so an operator table that puts
// more spellings on one first byte stops the build.
constexpr std::size_t kMaxSpellingsPerByte = 3;

// For each byte, the spellings that begin with it, longest first, so a scan tries only
// those and takes the first that matches ("<=" before "<").
constexpr auto kSpellingsByFirstByte = [] {
  std::array<std::array<TSpellingStart, kMaxSpellingsPerByte>, 256> starts{};
  auto add = [&](unsigned char byte, TSpellingStart spelling) {
    auto& list = starts[byte];
    // A list is full when its last slot is used, because used slots are packed at the front.
    if (list.back().Length != 0)
      throw "more spellings begin with one byte than kMaxSpellingsPerByte";
    // Insertion by length, longest first, behind earlier ones of equal length: adding "<" (1) and
    // then "<=" (2) puts "<=" in slot 0 and shifts "<" to slot 1.
    std::size_t at = 0;
    while (list[at].Length >= spelling.Length && list[at].Length != 0)
      ++at;
    for (std::size_t i = list.size() - 1; i > at; --i)
      list[i] = list[i - 1];
    list[at] = spelling;
  };
  for (const TOperatorRow& row : kOperators) {
    if (!row.Symbol.empty())
      add(static_cast<unsigned char>(row.Symbol[0]),
          {static_cast<std::uint8_t>(row.Symbol.size()), row.Code, false});
    if (!row.Word.empty()) {
      auto capital = static_cast<unsigned char>(row.Word[0]);
      TSpellingStart spelling{static_cast<std::uint8_t>(row.Word.size()), row.Code, true};
      add(capital, spelling);
      // Words are matched without regard to case, so both the byte as written and its |0x20 form
      // lead to the word.
      add(capital | 0x20, spelling);
    }
  }
  return starts;
}();

}  // namespace

// Counts the nesting of ParseRange and refuses a level beyond the limit.
class TExpTranslator::TNestingGuard {
 public:
  // The count rises on entry and falls when the guard leaves scope, so every early return of
  // ParseRange also restores it.
  explicit TNestingGuard(TExpTranslator& translator) : FTranslator(translator) {
    ++FTranslator.FNesting;
  }
  ~TNestingGuard() { --FTranslator.FNesting; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;
  // It is checked after the increment, so the first level refused is kMaxNesting + 1.
  bool TooDeep() const { return FTranslator.FNesting > kMaxNesting; }

 private:
  TExpTranslator& FTranslator;
};

TExpTranslator::TExpTranslator() {
  SetCharSets();
}

TExpTranslator::~TExpTranslator() = default;

void TExpTranslator::SetCharSets() {
  // The code page is read on every Translate, so a change of system code page is seen by the next
  // translation.
  bool utf8 = platform::SystemCodePage() == "UTF-8";
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    // Bytes of multi-byte characters: in a double-byte code page 0xA1..0xFF begin a name;
    // in UTF-8 a lead byte begins one and continuation bytes carry it on.
    bool start = letter || (utf8 ? c >= 0xC0 : c >= 0xA1);
    FIdentStart[c] = start;
    // In UTF-8 every byte from 0x80 up continues a name, so continuation bytes 0x80..0xBF stay
    // inside it.
    FIdentChars[c] = start || c == '.' || IsDigit(static_cast<unsigned char>(c)) || c == '@' ||
                     (utf8 && c >= 0x80);
  }
}

void TExpTranslator::SetError(TExpError code) {
  FErrorCode = code;
  // Only code 6 records its level, because only ParseCall's test of an argument's end reads
  // FErrorNesting.
  if (code == eeBadOperator)
    FErrorNesting = FNesting;
}

// ---------------------------------------------------------------- entry

TExpressionPtr TExpTranslator::Translate(std::string_view text) {
  FErrorCode = eeNone;
  FNesting = 0;
  FText = std::string(text);
  // SetCharSets runs before ExpandDirectives so that a directive's inner parse uses the current
  // tables.
  SetCharSets();
  if (FText.find("{$") != std::string::npos)
    ExpandDirectives();
  // Expansion moves the cursor, so parsing starts again at the first byte.
  FPosition = 1;
  // Only a text grown past kMaxTextSize leaves an error here, because a failed directive becomes
  // text.
  if (FErrorCode != eeNone)
    return nullptr;
  TExpressionPtr result = ParseRange(static_cast<int>(FText.size()));
  if (FErrorCode != eeNone)
    return nullptr;
  return result;
}

void TExpTranslator::ExpandDirectives() {
  int p = 1;
  while (p <= static_cast<int>(FText.size())) {
    // The range is rebuilt on each step because a replacement changes the text's length.
    TScanRange range(FText, static_cast<int>(FText.size()));
    unsigned char c = range.At(p);
    if (c == '\'' || c == '"') {
      p = SkipQuoted(range, p);
    } else if (c == '/' && range.At(p + 1) == '/') {
      while (range.In(p) && range.At(p) != '\n')
        ++p;
      ++p;
    } else if (c == '{') {
      int end = SkipBraceComment(range, p);  // after the closing brace
      // Only "{$i" or "{$I" is a directive; any other brace comment is skipped whole.
      if (range.At(p + 1) != '$' || (range.At(p + 2) | 0x20) != 'i') {
        p = end;
        continue;
      }
      // For "{$i}" the closing brace is at p+3, so last = p+2 lies before the first inner byte and
      // the inner parse gives code 9, whose error text becomes the replacement. An unclosed
      // directive runs to the end of the text.
      bool closed = range.At(end - 1) == '}' && end - 1 > p + 2;
      int last = closed ? end - 2 : range.Last;
      FPosition = p + 3;
      FErrorCode = eeNone;
      std::string replacement;
      // The inner expression runs from just after "{$i" to just before "}" and is evaluated at
      // once, because its text value replaces the directive.
      if (TExpressionPtr inner = ParseRange(last); inner && FErrorCode == eeNone) {
        inner->Evaluate(-1);
        replacement = inner->AsString();
      } else {
        replacement = ErrorText();
      }
      // Directive errors are cleared here, so a failing directive leaves its message in the text
      // and Translate still goes on.
      FErrorCode = eeNone;
      if (FText.size() - (end - p) + replacement.size() > kMaxTextSize) {
        FPosition = p;
        SetError(eeTooComplex);
        return;
      }
      // The text from "{" through "}" (0-based p-1, length end-p) is replaced.
      FText.replace(p - 1, end - p, replacement);
      // The cursor skips the inserted text, so a directive produced by a replacement is never
      // expanded.
      p += static_cast<int>(replacement.size());
    } else {
      ++p;
    }
  }
}

// ---------------------------------------------------------------- one level

TExpressionPtr TExpTranslator::ParseRange(int last) {
  TNestingGuard nesting(*this);
  if (nesting.TooDeep()) {
    SetError(eeTooComplex);
    return nullptr;
  }
  // A caller's limit past the text's end is cut back to the last byte.
  last = std::min(last, static_cast<int>(FText.size()));
  std::vector<TExpNode> list;
  for (;;) {
    TExpNode node;
    node.Exp = ParseOperand(last, node.Depth);
    // An operand that fails ends the list, keeping any partial tree so Reduce can still account
    // for it.
    if (FErrorCode != eeNone) {
      if (node.Exp)
        list.push_back(std::move(node));
      break;
    }
    node.Op = ScanOperator(last);
    bool end = node.Op == eoEnd;
    list.push_back(std::move(node));
    if (end || FErrorCode != eeNone)
      break;
  }
  // Code 6 is how an argument stops at "," or ")": that level's operands are still whole.
  if (FErrorCode != eeNone && FErrorCode != eeBadOperator)
    return nullptr;
  // Code 6 reaches Reduce, so a call's argument still comes back as a tree while the code tells
  // ParseCall where it stopped.
  return Reduce(list);
}

TExpressionPtr TExpTranslator::ParseOperand(int last, int& depth) {
  TScanRange range(FText, last);
  depth = 1;
  FPosition = SkipBlanks(range, FPosition);
  if (!range.In(FPosition)) {
    SetError(eeNeedOperand);
    return nullptr;
  }
  unsigned char c = range.At(FPosition);

  if (c == '\'' || c == '"' || c == '#' || c == '^') {
    std::string value;
    int end = ScanLiteral(range, FPosition, value);
    // If no byte was consumed, the literal could not be read.
    if (end == FPosition) {
      SetError(eeBadOperand);
      return nullptr;
    }
    FPosition = end;
    return StrConst(value);
  }

  if (c == '$' || c == '+' || c == '-' || IsDigit(c)) {
    bool real;
    int end = ScanNumber(range, FPosition, real);
    // "$", "+" or "-" not followed by a number falls through to the function-call forms below.
    if (end != FPosition) {
      // The cursor is 1-based, hence the -1 into the 0-based text.
      std::string_view number(FText.data() + FPosition - 1, end - FPosition);
      FPosition = end;
      auto node = std::make_unique<TExpression>();
      if (real) {
        // Literals are written with a point whatever the settings' decimal separator.
        static const base::TFormatSettings literals = [] {
          base::TFormatSettings settings;
          settings.DecimalSeparator = '.';
          return settings;
        }();
        long double value = 0;
        node->SetDataType(edtReal);
        // An unreadable real gives 0 rather than an error.
        node->SetAsReal(base::TextToFloat(number, value, literals) ? value : 0);
      } else {
        node->SetAsInteger(base::StrToIntEx(number));
      }
      return node;
    }
  }

  // ParseCall leaves the cursor on the name and sets FResultDepth; the whole call is then folded
  // if it is constant.
  auto call = [&](int open) -> TExpressionPtr {
    int close = MatchParen(range, open);
    if (close == 0)
      return nullptr;
    TExpressionPtr node = ParseCall(close);
    if (!node || FErrorCode != eeNone)
      return nullptr;
    FPosition = close + 1;
    depth = FResultDepth;
    return Fold(std::move(node));
  };

  if (c == '$' || c == '+' || c == '-' || c == '!') {
    int open = SkipBlanks(range, FPosition + 1);
    // After a sign or "!" a bracketed argument must follow; "-x" alone is refused with code 10.
    if (range.At(open) != '(' || MatchParen(range, open) == 0) {
      SetError(eeNeedBracket);
      return nullptr;
    }
    return call(open);
  }

  if (c == '(') {
    int close = MatchParen(range, FPosition);
    if (close == 0) {
      SetError(eeBracket);
      return nullptr;
    }
    ++FPosition;
    // The inner level ends just before ")", so its operator scan returns eoEnd there instead of
    // code 6.
    TExpressionPtr inner = ParseRange(close - 1);
    // Here even code 6 is fatal, because a "," inside plain brackets ends no argument.
    if (FErrorCode != eeNone)
      return nullptr;
    FPosition = close + 1;
    depth = FResultDepth;
    return inner;
  }

  if (IsIdentStart(c)) {
    int start = FPosition;
    std::string name = ScanName(last);
    int next = SkipBlanks(range, FPosition);
    if (range.At(next) == '(') {
      if (MatchParen(range, next) == 0) {
        FPosition = next;
        SetError(eeBracket);
        return nullptr;
      }
      // The cursor goes back to the name because ParseCall scans the name itself.
      FPosition = start;
      return call(next);
    }
    // A name before ":=" is kept as its text, not read as a variable.
    if (range.At(next) == ':' && range.At(next + 1) == '=')
      return StrConst(name);
    auto ref = std::make_unique<TExp_VarRef>();
    ref->SetArg(0, StrConst(name));
    ref->CheckType();
    // Depth 2 counts the reference node and its name constant.
    depth = 2;
    return ref;
  }

  // A byte that may only continue a multi-byte character begins no name.
  SetError(c >= 0x81 ? eeBadOperator : eeBadOperand);
  return nullptr;
}

std::string TExpTranslator::ScanName(int last) {
  TScanRange range(FText, last);
  int start = FPosition;
  unsigned char c = range.At(FPosition);
  // "!", "$" and "-" may begin a name, so the sign forms resolve to functions of those names. With
  // no valid first byte the name is empty.
  if (range.In(FPosition) && (IsIdentStart(c) || c == '!' || c == '$' || c == '-')) {
    ++FPosition;
    while (range.In(FPosition) && IsIdentChar(range.At(FPosition)))
      ++FPosition;
  }
  return FText.substr(start - 1, FPosition - start);
}

TExpOperator TExpTranslator::ScanOperator(int last) {
  TScanRange range(FText, last);
  FPosition = SkipBlanks(range, FPosition);
  if (!range.In(FPosition))
    return eoEnd;
  unsigned char c = range.At(FPosition);
  // The first byte has already chosen the spellings tried.
  auto spelt = [&](std::string_view symbol) {
    // The scan starts at index 1 because the table lookup already matched the first byte.
    for (std::size_t i = 1; i < symbol.size(); ++i)
      if (range.At(FPosition + static_cast<int>(i)) != static_cast<unsigned char>(symbol[i]))
        return false;
    return true;
  };
  auto word = [&](std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if ((range.At(FPosition + static_cast<int>(i)) & ~0x20) != text[i])
        return false;
    // The word must end where the name ends, so "ANDY" does not match "AND".
    return !IsIdentChar(range.At(FPosition + static_cast<int>(text.size())));
  };
  for (const TSpellingStart& spelling : kSpellingsByFirstByte[c]) {
    if (spelling.Length == 0)
      break;
    const TOperatorRow& row = kOperators[spelling.Code];
    if (spelling.Word ? word(row.Word) : spelt(row.Symbol)) {
      FPosition += spelling.Length;
      return spelling.Code;
    }
  }
  // Code 6 is also how "," and ")" end a call's argument, since neither is an operator spelling.
  SetError(eeBadOperator);
  return eoEnd;
}

// ---------------------------------------------------------------- precedence

TExpressionPtr TExpTranslator::Reduce(std::vector<TExpNode>& list) {
  if (list.empty())
    return nullptr;
  // A list ending on an operator has lost its last operand; the closing eoEnd is restored so the
  // walk can still finish.
  if (list.back().Op != eoEnd) {
    list.back().Op = eoEnd;
    if (FErrorCode == eeNone)
      SetError(eeNeedOperand);
  }
  // Equal levels join left to right, so every operator is left-associative. The pending
  // pairs always have strictly rising levels, which is the order in which the walk from
  // the first pair would join them.
  std::vector<TExpNode> pending;
  pending.reserve(list.size());
  for (TExpNode& node : list) {
    pending.push_back(std::move(node));
    // If "*" has a lower Level than "+", "1+2*3" keeps (1,+) pending until (3,end) arrives. Then
    // 2*3 joins first and 1+(2*3) joins after it. This needs eoEnd's level to be at least every
    // operator's, so that everything collapses into pending.front().
    while (pending.size() >= 2 && OperatorRow(pending[pending.size() - 2].Op).Level <=
                                      OperatorRow(pending.back().Op).Level) {
      TExpNode right = std::move(pending.back());
      pending.pop_back();
      if (!Join(pending.back(), right))
        return nullptr;
    }
  }
  FResultDepth = pending.front().Depth;
  return Fold(std::move(pending.front().Exp));
}

bool TExpTranslator::Join(TExpNode& left, TExpNode& right) {
  TExpOperator op = left.Op;
  // The joined operand takes on the right one's following operator, so the pair stays aligned.
  left.Op = right.Op;
  int depth = std::max(left.Depth, right.Depth) + 1;
  if (depth > kMaxTreeDepth) {
    SetError(eeTooComplex);
    return false;
  }
  left.Depth = depth;
  if (op == eoFormat) {
    // The format operator creates no node: the right operand becomes the left one's format
    // expression.
    left.Exp->SetFormatExp(std::move(right.Exp));
    return true;
  }
  TExpressionClass nodeClass = OperatorClass(op);
  TExpressionPtr node = nodeClass ? CreateExpression(*nodeClass) : nullptr;
  // A missing class, a refused argument or a failed type check are all reported as a type
  // mismatch.
  if (!node || !node->AddArg(0, left.Exp) || !node->AddArg(1, right.Exp) || !node->CheckType()) {
    SetError(eeTypeMismatch);
    return false;
  }
  left.Exp = std::move(node);
  return true;
}

TExpressionPtr TExpTranslator::Fold(TExpressionPtr node) {
  // Plain constants and subtrees that depend on variables are returned unchanged.
  if (!node || node->IsPlainConstant() || !node->IsConstant())
    return node;
  // The evaluated value is copied into a new plain node, and the old tree is freed when node goes
  // out of scope.
  node->Evaluate(NextStamp(node->Stamp()));
  auto constant = std::make_unique<TExpression>();
  constant->Assign(*node);
  return constant;
}

// ---------------------------------------------------------------- calls

TExpressionPtr TExpTranslator::ParseCall(int close) {
  TScanRange range(FText, close);
  std::string name = ScanName(close);
  TExpressionPtr node = FFunctions.CreateFunction(name);
  if (!node) {
    // The cursor goes back to the start of the name so the error mark points at it.
    FPosition -= static_cast<int>(name.size());
    SetError(eeBadFunction);
    return nullptr;
  }
  FPosition = SkipBlanks(range, FPosition);
  // The second skip steps over the "(" that ParseOperand already found after the name.
  FPosition = SkipBlanks(range, FPosition + 1);  // past "("
  auto* function = dynamic_cast<TFunction*>(node.get());
  int total = function ? TotalArgs(*function) : node->ArgCount();
  int required = function ? function->MinArgs() : total;
  int count = 0;
  unsigned char seen = range.At(FPosition);
  int height = 1;
  if (total == 0) {
    if (seen != ')')
      SetError(eeNeedBracket);
  } else {
    while (count < total && seen != ')' && FErrorCode == eeNone) {
      TExpressionPtr arg = ParseRange(close);
      height = std::max(height, FResultDepth);
      unsigned char stop = range.At(FPosition);
      // An argument ends only when code 6 came from that argument's own level (FNesting + 1) at
      // "," or ")". In "max(1, 2)", "1" stops at "," and "2" at ")"; in "f(1 2)" the stop is "2"
      // and the error stays.
      if (FErrorCode == eeBadOperator && FErrorNesting == FNesting + 1 &&
          (stop == ',' || stop == ')'))
        FErrorCode = eeNone;
      if (FErrorCode != eeNone)
        break;
      if (stop != ',' && stop != ')') {
        SetError(eeBadArgument);
        break;
      }
      seen = stop;
      if (!node->AddArg(count, arg)) {
        SetError(eeTypeMismatch);
        break;
      }
      ++count;
      ++FPosition;
    }
  }
  if (FErrorCode == eeNone) {
    if (count < required)
      SetError(eeTooFewArgs);
    else if (seen != ')')
      SetError(eeNeedBracket);
  }
  if (FErrorCode != eeNone)
    return nullptr;
  if (!node->CheckType()) {
    // A failed type check of the finished call is reported as too few arguments.
    SetError(eeTooFewArgs);
    return nullptr;
  }
  if (height + 1 > kMaxTreeDepth) {
    SetError(eeTooComplex);
    return nullptr;
  }
  FResultDepth = height + 1;
  return node;
}

// ---------------------------------------------------------------- messages

std::string TExpTranslator::ErrorMessage() const {
  if (FErrorCode <= eeNeedBracket)
    return LoadExpString(kSidErrorMessages + FErrorCode);
  if (FErrorCode == eeTooFewArgs)
    return LoadExpString(kSidErrorNotEnoughArgs);
  if (FErrorCode == eeTooComplex)
    return LoadExpString(kSidTooComplex);
  return {};
}

std::string TExpTranslator::ErrorText() const {
  // The position is clamped to 1..size+1, so a cursor past the end puts the mark after the last
  // byte.
  std::size_t at =
      static_cast<std::size_t>(std::clamp(FPosition, 1, static_cast<int>(FText.size()) + 1)) - 1;
  // The mark is the program's own text, written here in UTF-8.
  return ErrorMessage() + " (" + FText.substr(0, at) + base::LocalText("[错]") + FText.substr(at) +
         ")";
}

// ---------------------------------------------------------------- unit functions

TExpTranslator* ExpTranslator() {
  return g_Translator.get();
}

TExpressionPtr CompileExp(std::string_view text) {
  return g_Translator ? g_Translator->Translate(text) : nullptr;
}

void StartTranslator() {
  // A second call keeps the existing translator.
  if (!g_Translator)
    g_Translator = std::make_unique<TExpTranslator>();
}

void EndTranslator() {
  // After this ExpTranslator returns null and CompileExp returns nothing.
  g_Translator.reset();
}

}  // namespace expr
