#include "app/Program.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <exception>
#include <filesystem>
#include <iostream>
#include <variant>

#include "agent/AgentPaths.h"
#include "agent/AgentTexts.h"
#include "agent/ControlChannel.h"
#include "agent/HeadlessProgram.h"
#include "agent/NotifierBus.h"
#include "agent/ProgramOptions.h"
#include "agent/SessionControl.h"
#include "agent/StopSignals.h"
#include "app/AgentMain.h"
#include "app/Application.h"
#include "app/Units.h"
#include "base/Dialogs.h"
#include "platform/Module.h"
#include "platform/XdgAutostart.h"
#include "platform/ras/PhoneBook.h"
#include "ui/langfile/StringTranslation.h"

namespace app {

namespace {

// A second start of the program by the same user: the running copy, when it has a
// window, brings it forward and this start ends, as desktop programs do. A headless copy
// cannot; this start then goes on, and its window says that it cannot hear the LAN.
bool HandedOverToRunningCopy(const std::string& socket) {
  std::optional<agent::TControlClient> running = agent::TControlClient::Connect(socket);
  if (!running || !running->Send(agent::control::kRequestShow))
    return false;
  const std::optional<std::string> answer = running->ReadLine(agent::control::kRequestTimeout);
  return answer && *answer == agent::control::kReplyShown;
}

// How the desktop session starts this copy again: the same files, wherever the session
// starts it from.
std::vector<std::string> StartCommand(const agent::TProgramOptions& options) {
  std::vector<std::string> command{platform::ExecutableFileName()};
  const std::pair<const char*, const std::string*> locations[] = {
      {"--settings", &options.SettingsFile},
      {"--phonebook", &options.PhoneBook},
      {"--log-dir", &options.LogDir},
      {"--control-socket", &options.ControlSocket}};
  for (const auto& [option, value] : locations) {
    if (value->empty())
      continue;
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(*value, ignored);
    command.emplace_back(option);
    command.push_back(absolute.empty() ? *value : absolute.string());
  }
  if (options.ControlGroup)
    command.emplace_back("--control-group");
  return command;
}

int RunWindow(const agent::TProgramOptions& options, char* programName,
              const std::function<void(TAgentMainform&)>& shown) {
  const std::string socket =
      options.ControlSocket.empty() ? agent::ControlSocketPath() : options.ControlSocket;
  if (HandedOverToRunningCopy(socket)) {
    std::cerr << "nimbrel: already running; its window was brought forward\n";
    return 0;
  }
  if (!options.PhoneBook.empty())
    platform::ras::SetPhoneBookPath(options.PhoneBook);
  agent::UseBusScopeOf(options.SettingsFile.empty() ? agent::SettingsFileName()
                                                    : options.SettingsFile);
  // Qt sees only the arguments meant for it.
  std::vector<char*> qtArguments{programName};
  std::vector<std::string> kept = options.QtArguments;
  for (std::string& argument : kept)
    qtArguments.push_back(argument.data());
  qtArguments.push_back(nullptr);
  int qtCount = static_cast<int>(qtArguments.size()) - 1;

  StartUnits();
  int exitCode = 0;
  {
    TAgentApplication application(qtCount, qtArguments.data());
    agent::TNotifierBus bus;
    try {
      TAgentEnvironment environment;
      environment.Bus = &bus;
      environment.SettingsFile = options.SettingsFile;
      environment.LogDir = options.LogDir;
      environment.StartCommand = StartCommand(options);
      environment.AutostartFolder = platform::AutostartFolder().string();
      TAgentMainform form(std::move(environment));
      QObject::connect(&form, &TAgentMainform::Closed, &application, &QApplication::quit);
      // Ended by the session's end or a service manager: as if the user closed the window,
      // so the settings are saved and a line that is up stays up.
      const agent::StopSignals stopSignals([&form](int) { form.close(); });
      agent::TSessionControl control(form.Session(), [&form] {
        form.ShowForeground();
        return true;
      });
      control.SetBusRefusals([&bus] { return bus.Refusals(); });
      std::string message;
      if (control.Listen(socket,
                         options.ControlGroup ? agent::TControlServer::Access::OwnerAndGroup
                                              : agent::TControlServer::Access::Owner,
                         message) == agent::TControlServer::OpenStatus::Failed)
        std::cerr << "nimbrel: no local control: " << message << "\n";
      // Hidden only where a tray icon can bring the window back.
      const bool hidden = options.Hidden && QSystemTrayIcon::isSystemTrayAvailable();
      if (form.ShowMainForm() && !hidden)
        form.show();
      // Language files read only in part (the window's creation read them): the user is
      // told once the window is up, as the other start-up warnings are.
      QTimer::singleShot(0, &form, [] {
        for (const std::string& warning : ui::LangFileWarnings())
          base::MessageBox(warning, agent::AgentText(agent::kTextCaption),
                           base::MB_OK | base::MB_ICONWARNING);
      });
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

}  // namespace

int RunProgram(int argc, char** argv, const std::function<void(TAgentMainform&)>& shown) {
  const agent::TProgramOptionsResult parsed =
      agent::ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const std::string* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "nimbrel: " << *error << "\nTry 'nimbrel --help'.\n";
    return 2;
  }
  const agent::TProgramOptions& options = std::get<agent::TProgramOptions>(parsed);
  if (options.Help) {
    std::cout << agent::ProgramUsage();
    return 0;
  }
  if (options.Version) {
    std::cout << agent::ProgramVersion() << "\n";
    return 0;
  }
  if (options.Headless)
    return agent::RunHeadless(options, std::cerr);
  return RunWindow(options, argv[0], shown);
}

}  // namespace app
