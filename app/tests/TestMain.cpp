// The window tests run in one application object for the whole run, the program's own,
// so that its exception report is what the tests see; without a display they use Qt's
// offscreen platform.
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/Units.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  app::StartUnits();
  app::TAgentApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  app::EndUnits();
  return result;
}
