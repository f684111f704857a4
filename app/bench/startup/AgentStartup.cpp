// The program as it starts, reporting once its window is shown: the wall clock and the
// resident memory, then it closes. scripts/bench-startup.sh runs it
// beside MinimalWindow.cpp, a bare Qt window built the same way.
#include "app/AgentMain.h"
#include "app/Program.h"
#include "app/bench/startup/StartupReport.h"

int main(int argc, char** argv) {
  return app::RunProgram(argc, argv, [](app::TAgentMainform& form) {
    bench::ReportStartup("nimbrel");
    form.close();
  });
}
