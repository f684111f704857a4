// The baseline of the start-up benchmark: a frameless Qt window of the agent's size with
// one label, shown and closed the same way.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "app/bench/startup/StartupReport.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  window.setFixedSize(364, 227);
  QLabel label(QStringLiteral("Nimbrel"), &window);
  window.show();
  QTimer::singleShot(0, &window, [&] {
    bench::ReportStartup("minimal Qt window");
    window.close();
    application.quit();
  });
  return application.exec();
}
