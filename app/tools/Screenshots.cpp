// Pictures of the window for the documentation: nimbrel_screenshots FOLDER starts a
// server and a client in this process on a private phone book, drives them through a
// session and saves the server's window in each state and each page as PNG files. Run it
// under a real X server (scripts/screenshots.sh uses Xvfb) to see the rounded corners.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "agent/InProcessBus.h"
#include "app/AgentMain.h"
#include "app/Units.h"
#include "cipher/PasswordCipher.h"
#include "platform/ras/PhoneBook.h"
#include "ui/ComCtrls.h"
#include "ui/SynchronizeWakeUp.h"
#include "ui/langfile/LocaleId.h"

namespace {

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The window as it stands on the screen, the desktop around its rounded corners included.
void Save(app::TAgentMainform& form, const QString& file) {
  form.raise();
  Pump(300);
  QScreen* screen = form.screen();
  QPixmap picture =
      screen->grabWindow(0, form.x() - 8, form.y() - 8, form.width() + 16, form.height() + 16);
  if (picture.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
    picture = form.grab();
  picture.save(file);
  std::cout << file.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: nimbrel_screenshots FOLDER\n";
    return 2;
  }
  app::StartUnits();
  QApplication application(argc, argv);
  // The copies' packets and the dial's events reach the windows through the hand-over.
  const ui::SynchronizeWakeUp wakeUp;
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  const std::filesystem::path work = out / ".screenshots-work";
  std::filesystem::create_directories(work / "run");
  setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
  std::ofstream(work / "rasphone.pbk")
      << "[Simulated Line]\nDriver=simulated-modem\nPhoneNumber=555-0100\nDelay=300\n";
  platform::ras::SetPhoneBookPath((work / "rasphone.pbk").string());
  std::ofstream(work / "server.ini")
      << "[Configuration]\nAsServer=1\nEntry=0\nUserName=dialer\n"
      << "Password=" << cipher::CipherPassword("secret", false) << "\nStartDay=21\n";
  // As the program keeps a settings file holding a password: for its owner only, so the
  // server does not stop to say it tightened it.
  std::filesystem::permissions(work / "server.ini", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
  std::ofstream(work / "client.ini") << "[Configuration]\nAsServer=0\nEntry=-1\nStartDay=21\n";

  const auto lan = agent::TInProcessLan::Create();
  const auto serverBus = lan->Join("SERVER");
  const auto clientBus = lan->Join("DESK-7");
  const auto environment = [&](agent::TAgentBus& bus, const char* settings, const char* logs) {
    app::TAgentEnvironment result;
    result.Bus = &bus;
    result.SettingsFile = (work / settings).string();
    result.LogDir = work.string() + "/" + logs;
    return result;
  };
  // Each window shows at the same place, alone, for its pictures.
  const auto present = [](app::TAgentMainform& form) {
    form.move(40, 40);
    form.show();
    Pump(300);
  };
  const QString dir = QString::fromStdString(out.string()) + QLatin1Char('/');
  int exitCode = 0;
  {
    app::TAgentMainform server(environment(*serverBus, "server.ini", ""));
    app::TAgentMainform client(environment(*clientBus, "client.ini", "client-"));
    present(server);
    Save(server, dir + "window-disconnected.png");
    // The requester shows the dial's progress while the line comes up.
    server.hide();
    present(client);
    client.ActConnectExecute();
    Pump(450);
    Save(client, dir + "window-connecting.png");
    client.hide();
    server.show();
    if (![&] {
          for (int i = 0; i < 500 && !server.SessionUp(); ++i)
            Pump(10);
          return server.SessionUp();
        }()) {
      std::cerr << "the simulated line did not come up\n";
      exitCode = 1;
    }
    Pump(2200);
    Save(server, dir + "window-connected.png");
    client.ActDisConnectExecute();
    Pump(500);
    server.PageControl1->setCurrentIndex(1);
    Save(server, dir + "page-options.png");
    server.PageControl1->setCurrentIndex(2);
    Save(server, dir + "page-logs.png");
    server.close();
    client.close();
  }
  {
    // The same server in Chinese, as a copy on a Chinese desktop starts.
    ui::SetSystemDefaultLangId(2052);
    app::TAgentMainform chinese(environment(*serverBus, "server.ini", ""));
    present(chinese);
    Save(chinese, dir + "window-chinese.png");
    chinese.PageControl1->setCurrentIndex(1);
    Save(chinese, dir + "page-options-chinese.png");
    chinese.close();
  }
  std::filesystem::remove_all(work);
  app::EndUnits();
  return exitCode;
}
