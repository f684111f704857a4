// The program entry: starts the units, runs the main window until it closes, ends the
// units.
#include <exception>

#include "app/AgentMain.h"
#include "app/Application.h"
#include "app/InProcessBus.h"
#include "base/AppPaths.h"
#include "app/Units.h"

int main(int argc, char** argv) {
  app::StartUnits();
  int exitCode = 0;
  {
    app::TAgentApplication application(argc, argv);
    // This copy alone: its own requests come back to it, so a server serves itself.
    const auto lan = app::TInProcessLan::Create();
    const auto bus = lan->Join(base::GetLocalComputerName());
    try {
      app::TAgentEnvironment environment;
      environment.Bus = bus.get();
      app::TAgentMainform form(std::move(environment));
      QObject::connect(&form, &app::TAgentMainform::Closed, &application, &QApplication::quit);
      if (form.ShowMainForm())
        form.show();
      exitCode = application.exec();
    } catch (const std::exception& error) {
      // The window could not be built: nothing to go on with.
      app::ShowException(error);
      exitCode = 1;
    }
  }
  app::EndUnits();
  return exitCode;
}
