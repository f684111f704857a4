#include "app/Program.h"

#include <QTimer>
#include <exception>

#include "app/AgentMain.h"
#include "app/Application.h"
#include "app/InProcessBus.h"
#include "app/Units.h"
#include "base/AppPaths.h"

namespace app {

int RunProgram(int argc, char** argv, const std::function<void(TAgentMainform&)>& shown) {
  StartUnits();
  int exitCode = 0;
  {
    TAgentApplication application(argc, argv);
    // This copy alone: its own requests come back to it, so a server serves itself.
    const auto lan = TInProcessLan::Create();
    const auto bus = lan->Join(base::GetLocalComputerName());
    try {
      TAgentEnvironment environment;
      environment.Bus = bus.get();
      TAgentMainform form(std::move(environment));
      QObject::connect(&form, &TAgentMainform::Closed, &application, &QApplication::quit);
      if (form.ShowMainForm())
        form.show();
      if (shown)
        QTimer::singleShot(0, &form, [&form, &shown] { shown(form); });
      exitCode = application.exec();
    } catch (const std::exception& error) {
      // The window could not be built: nothing to go on with.
      ShowException(error);
      exitCode = 1;
    }
  }
  EndUnits();
  return exitCode;
}

}  // namespace app
