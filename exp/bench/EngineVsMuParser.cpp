// Translating and evaluating numeric expressions, side by side with muParser on the same
// expressions and variables. Compare the Exp* and Mu* rows of one run.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <array>
#include <string>

#include "exp/OrvExp.h"

namespace {

// The same expressions in both syntaxes (they agree for these operators).
constexpr std::array<const char*, 5> kExpressions = {
    "a*b+c",
    "(a+b)*(a-b)/2",
    "a^2+b^2",
    "((a+1)*(b+2)-(c+3))/(a+b+c+1)",
    "a*a*a+b*b*b+c*c*c-3*a*b*c",
};

struct Engine {
  Engine() {
    expr::StartUnits();
    for (auto [name, value] : {std::pair{"a", 1.5L}, {"b", 2.25L}, {"c", -0.75L}}) {
      auto constant = std::make_unique<expr::TExpression>();
      constant->SetDataType(expr::edtReal);
      constant->SetAsReal(value);
      expr::GlobalVars()->SetVar(name, std::move(constant));
    }
  }
};

void Start() {
  static Engine engine;
}

struct MuVariables {
  double a = 1.5, b = 2.25, c = -0.75;
  void Define(mu::Parser& parser) {
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &c);
  }
};

void ExpEvaluate(benchmark::State& state) {
  Start();
  expr::TExpressionPtr tree = expr::CompileExp(kExpressions[state.range(0)]);
  if (!tree)
    return state.SkipWithError("translation failed");
  std::int32_t stamp = 0;
  for (auto _ : state) {
    tree->Evaluate(++stamp);  // a fresh stamp: really evaluated every time
    benchmark::DoNotOptimize(tree->AsReal());
  }
}

void MuEvaluate(benchmark::State& state) {
  MuVariables variables;
  mu::Parser parser;
  variables.Define(parser);
  parser.SetExpr(kExpressions[state.range(0)]);
  parser.Eval();
  for (auto _ : state)
    benchmark::DoNotOptimize(parser.Eval());
}

void ExpTranslate(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    expr::TExpressionPtr tree = expr::CompileExp(kExpressions[state.range(0)]);
    benchmark::DoNotOptimize(tree.get());
  }
}

void MuTranslate(benchmark::State& state) {
  MuVariables variables;
  for (auto _ : state) {
    mu::Parser parser;
    variables.Define(parser);
    parser.SetExpr(kExpressions[state.range(0)]);
    benchmark::DoNotOptimize(parser.Eval());  // muParser compiles on the first evaluation
  }
}

BENCHMARK(ExpEvaluate)->DenseRange(0, kExpressions.size() - 1);
BENCHMARK(MuEvaluate)->DenseRange(0, kExpressions.size() - 1);
BENCHMARK(ExpTranslate)->DenseRange(0, kExpressions.size() - 1);
BENCHMARK(MuTranslate)->DenseRange(0, kExpressions.size() - 1);

}  // namespace
