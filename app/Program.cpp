#include "app/Program.h"

#include <QTimer>
#include <exception>

#include "app/AgentMain.h"
#include "app/Application.h"
#include "agent/NotifierBus.h"
#include "app/Units.h"

namespace app {

int RunProgram(int argc, char** argv, const std::function<void(TAgentMainform&)>& shown) {
  StartUnits();
  int exitCode = 0;
  {
    TAgentApplication application(argc, argv);
    agent::TNotifierBus bus;
    try {
      TAgentEnvironment environment;
      environment.Bus = &bus;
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
