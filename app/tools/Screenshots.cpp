// Pictures of the window for the documentation: nimbrel_screenshots FOLDER [--tray]
// starts a server and a client in this process on a private phone book, drives them
// through a session and saves the server's window in each state and each page as PNG
// files. Run it under a real X server (scripts/screenshots.sh uses Xvfb) to see the
// rounded corners. With --tray it also pictures the client's notification-area icon (the
// copy that asks for the line is the one whose icon shows the dial) and its menu; that
// needs a system tray on the display (the script runs one) that Qt docks the icon into.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string_view>
#include <thread>

#include "agent/InProcessBus.h"
#include "app/AgentMain.h"
#include "app/Units.h"
#include "cipher/PasswordCipher.h"
#include "platform/ras/PhoneBook.h"
#include "ui/ComCtrls.h"
#include "ui/Menus.h"
#include "ui/OrvTraybar.h"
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

// How long to wait for a system tray, and then for the tray to dock the icon.
constexpr int kTrayWaitMs = 45000;
constexpr int kDockWaitMs = 10000;

// Pumps events until `done` holds or `milliseconds` have passed; whether it held.
bool PumpUntil(const std::function<bool()>& done, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    Pump(10);
  }
  return true;
}

// The one icon Qt shows in the tray, once the tray has docked it: an icon still waiting
// to be embedded has no place on the screen yet. Null while there is none, or more than
// one (the pictures would not say whose icon it is).
QSystemTrayIcon* DockedTrayIcon() {
  QSystemTrayIcon* docked = nullptr;
  for (QSystemTrayIcon* icon : qApp->findChildren<QSystemTrayIcon*>(Qt::FindDirectChildrenOnly)) {
    if (!icon->isVisible())
      continue;
    if (docked != nullptr)
      return nullptr;
    docked = icon;
  }
  if (docked == nullptr)
    return nullptr;
  const QRect place = docked->geometry();
  return place.isEmpty() || place.topLeft() == QPoint(0, 0) ? nullptr : docked;
}

// The end of the panel that holds the icon: the icon sits centred across the panel's
// height, so the panel reaches as far beyond the icon towards the middle of the screen
// as it does towards the screen's edge.
QRect PanelCorner(const QRect& icon, const QRect& screen) {
  constexpr int kBeside = 110;  // panel shown on each side of the icon
  const int left = std::max(screen.left(), icon.left() - kBeside);
  const int right = std::min(screen.right(), icon.right() + kBeside);
  if (icon.center().y() > screen.center().y()) {
    const int band = screen.bottom() - icon.bottom();
    return QRect(QPoint(left, icon.top() - band), QPoint(right, screen.bottom()));
  }
  const int band = icon.top() - screen.top();
  return QRect(QPoint(left, screen.top()), QPoint(right, icon.bottom() + band));
}

// The notification balloons Qt shows beside a docked icon (a hidden window tells of the
// line's changes through them).
QList<QWidget*> ShownBalloons() {
  QList<QWidget*> balloons;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->inherits("QBalloonTip"))
      balloons.append(widget);
  }
  return balloons;
}

// A part of the screen as it shows, the tray's icons and any open menu included; false,
// with the reason on stderr, when the picture cannot be written.
bool SaveScreenArea(const QRect& area, const QString& file) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect clipped = area & screen->geometry();
  if (!screen->grabWindow(0, clipped.x(), clipped.y(), clipped.width(), clipped.height())
           .save(file)) {
    std::cerr << "cannot write " << file.toStdString() << "\n";
    return false;
  }
  std::cout << file.toStdString() << "\n";
  return true;
}

// The tray pictures: the program's icon docked in a panel, in each state of the line,
// and the menu its right button opens.
class TrayPictures {
 public:
  TrayPictures(app::TAgentMainform& form, QString dir) : form_(form), dir_(std::move(dir)) {}

  // Waits for the form's icon to dock; false, with the reason on stderr, when it does not.
  bool Docked() {
    if (PumpUntil([] { return DockedTrayIcon() != nullptr; }, kDockWaitMs))
      return true;
    std::cerr << "the tray icon did not dock into the system tray within " << kDockWaitMs / 1000
              << " s (Qt docks it through XEmbed only while no StatusNotifierWatcher answers "
                 "on the session bus)\n";
    return false;
  }

  bool SaveIcon(const char* file) {
    QSystemTrayIcon* icon = DockedTrayIcon();
    if (icon == nullptr) {
      std::cerr << "the tray icon is no longer docked for " << file << "\n";
      return false;
    }
    // The tray repaints the icon's window after Qt has drawn the new image.
    Pump(200);
    // A balloon the icon shows is part of the picture, not cut off by it.
    QRect area = Corner(*icon);
    for (const QWidget* balloon : ShownBalloons())
      area = area.united(balloon->geometry().adjusted(-10, -10, 10, 10));
    return SaveScreenArea(area, dir_ + QLatin1String(file));
  }

  // While the line changes state the icon cycles; a frame between "off" and "on" shows it.
  bool SaveDialingFrame(const char* file) {
    const auto betweenFrames = [this] {
      const int index = form_.TrayBar1->IconIndex();
      return form_.TrayBar1->CycleIcons() && (index == 1 || index == 3);
    };
    if (!PumpUntil(betweenFrames, 3000)) {
      std::cerr << "the tray icon did not animate while the line was dialing\n";
      return false;
    }
    return SaveIcon(file);
  }

  // A right click on the icon: the menu opens where the pointer is, as Qt reports it.
  bool SaveMenu(const char* file) {
    QSystemTrayIcon* icon = DockedTrayIcon();
    ui::TPopupMenu* menu = form_.PopupMenu1;
    if (icon == nullptr || menu == nullptr) {
      std::cerr << "no docked tray icon with a menu for " << file << "\n";
      return false;
    }
    // A click on the icon closes its balloon before the menu opens.
    for (QWidget* balloon : ShownBalloons())
      balloon->hide();
    QCursor::setPos(icon->geometry().center());
    Pump(100);
    emit icon->activated(QSystemTrayIcon::Context);
    if (!PumpUntil([menu] { return menu->isVisible(); }, 2000)) {
      std::cerr << "the tray icon's right click opened no menu\n";
      return false;
    }
    Pump(300);
    const QRect area = Corner(*icon).united(menu->geometry().adjusted(-10, -10, 10, 10));
    const bool saved = SaveScreenArea(area, dir_ + QLatin1String(file));
    menu->hide();
    Pump(100);
    return saved;
  }

 private:
  static QRect Corner(const QSystemTrayIcon& icon) {
    return PanelCorner(icon.geometry(), QGuiApplication::primaryScreen()->geometry());
  }

  app::TAgentMainform& form_;
  QString dir_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool withTray = argc == 3 && std::string_view(argv[2]) == "--tray";
  if (argc < 2 || (argc > 2 && !withTray)) {
    std::cerr << "usage: nimbrel_screenshots FOLDER [--tray]\n";
    return 2;
  }
  app::StartUnits();
  QApplication application(argc, argv);
  // The window adds its icon as it is built, and only an icon added while a tray is there
  // shows in it. A tray host started along with this tool may take a while: tint2 without
  // a window manager needs some 15 s before it takes the tray.
  if (withTray &&
      !PumpUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kTrayWaitMs)) {
    std::cerr << "no system tray appeared on the display within " << kTrayWaitMs / 1000 << " s\n";
    app::EndUnits();
    return 1;
  }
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
    // A folder of the tool's own, so the menu's autostart item shows as a user sees it
    // and the user's own desktop is never touched.
    result.AutostartFolder = (work / "autostart").string();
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
    // The tray pictures show the client's icon alone: the copy that asks for the line is
    // the one told that it is being dialed.
    server.TrayBar1->SetIconVisible(false);
    TrayPictures tray(client, dir);
    bool trayShot = withTray && tray.Docked();
    present(server);
    Save(server, dir + "window-disconnected.png");
    trayShot = trayShot && tray.SaveIcon("tray-disconnected.png");
    // The requester shows the dial's progress while the line comes up.
    server.hide();
    present(client);
    client.ActConnectExecute();
    Pump(450);
    Save(client, dir + "window-connecting.png");
    trayShot = trayShot && tray.SaveDialingFrame("tray-connecting.png");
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
    trayShot = trayShot && tray.SaveIcon("tray-connected.png");
    client.ActDisConnectExecute();
    Pump(500);
    server.PageControl1->setCurrentIndex(1);
    Save(server, dir + "page-options.png");
    server.PageControl1->setCurrentIndex(2);
    Save(server, dir + "page-logs.png");
    if (withTray) {
      // The menu over the panel, as it opens with the windows hidden to the tray.
      server.hide();
      trayShot = trayShot && tray.SaveMenu("tray-menu.png");
      if (!trayShot)
        exitCode = 1;
    }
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
