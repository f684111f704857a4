// A fresh engine per test: the global translator and variables start empty.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "exp/OrvExp.h"

namespace expr::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { StartUnits(); }
  void TearDown() override { EndUnits(); }

  // Translates text (failing the test on an error) and evaluates it with a fresh stamp.
  TExpressionPtr Eval(const std::string& text) {
    TExpressionPtr node = CompileExp(text);
    EXPECT_TRUE(node) << text << ": " << ExpTranslator()->ErrorText();
    if (node)
      node->Evaluate(-1);
    return node;
  }
  std::string EvalText(const std::string& text) {
    TExpressionPtr node = Eval(text);
    return node ? node->AsString() : "<no tree>";
  }
};

}  // namespace expr::testing
