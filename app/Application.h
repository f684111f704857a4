// The Qt application object of the program: the default exception report for errors
// that leave an event handler, the dialogs of base/Dialogs.h as Qt dialogs, and the
// event loop's part in the main-thread hand-over.
#pragma once

#include <QApplication>
#include <exception>

namespace app {

class TAgentApplication : public QApplication {
  Q_OBJECT

 public:
  // Installs the Qt dialogs and the hand-over wake-up; the destructor takes them back.
  TAgentApplication(int& argc, char** argv);
  ~TAgentApplication() override;

  // Delivers the event; an exception that leaves its handler is reported, not fatal.
  bool notify(QObject* receiver, QEvent* event) override;
};

// The application's default report of an error: a message box with its message, titled
// with the program's name. The program goes on.
void ShowException(const std::exception& error);
void ShowException(const std::exception_ptr& error);

}  // namespace app
