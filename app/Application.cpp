/*
 * Connects the program's flag-and-answer dialog calls of base/Dialogs.h to Qt dialogs and sets up
 * the Qt application object that owns them. The constructor installs a QtDialogProvider and a
 * wake-up that queues base::CheckSynchronize onto the event loop, and the destructor removes both.
 * notify catches exceptions that leave event handlers and passes them to ShowException.
 * ShowException shows them through base::MessageBox, and so through the same provider.
 */
#include "app/Application.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

#include "base/Dialogs.h"
#include "base/Synchronize.h"
#include "ui/LocalText.h"

namespace app {

using ui::FromQString;
using ui::ToQString;

namespace {

// Used both as the Qt application name and as the caption of every error box that ShowException
// shows.
constexpr const char* kTitle = "Nimbrel";

class QtDialogProvider : public base::DialogProvider {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    QMessageBox box(IconOf(flags), ToQString(caption), ToQString(text));
    struct Choice {
      QMessageBox::StandardButton button;
      int answer;
    };
    std::vector<Choice> choices;
    // Only the button-set bits choose the buttons, and an unknown set falls back to a lone OK.
    // Buttons are added in the listed order: MB_YESNOCANCEL gives Yes, No, Cancel.
    switch (flags & base::MB_TYPEMASK) {
      case base::MB_OKCANCEL:
        choices = {{QMessageBox::Ok, base::IDOK}, {QMessageBox::Cancel, base::IDCANCEL}};
        break;
      case base::MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, base::IDABORT},
                   {QMessageBox::Retry, base::IDRETRY},
                   {QMessageBox::Ignore, base::IDIGNORE}};
        break;
      case base::MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, base::IDYES},
                   {QMessageBox::No, base::IDNO},
                   {QMessageBox::Cancel, base::IDCANCEL}};
        break;
      case base::MB_YESNO:
        choices = {{QMessageBox::Yes, base::IDYES}, {QMessageBox::No, base::IDNO}};
        break;
      case base::MB_RETRYCANCEL:
        choices = {{QMessageBox::Retry, base::IDRETRY}, {QMessageBox::Cancel, base::IDCANCEL}};
        break;
      default:
        choices = {{QMessageBox::Ok, base::IDOK}};
        break;
    }
    // The default is matched by answer, not by button, so a default answer outside the set leaves
    // the default to Qt.
    const int defaultAnswer = base::DefaultButton(flags);
    for (const Choice& choice : choices) {
      QPushButton* button = box.addButton(choice.button);
      if (choice.answer == defaultAnswer)
        box.setDefaultButton(button);
    }
    box.exec();
    // standardButton maps the clicked push button back to its standard kind, which finds the
    // answer. If MB_YESNO is closed by the window frame, no choice matches and IDNO comes back.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& choice : choices) {
      if (choice.button == clicked)
        return choice.answer;
    }
    // Closed without a button: the answer Escape gives.
    return choices.size() > 1 ? choices.back().answer : base::IDOK;
  }

  bool InputQuery(const std::string& caption, const std::string& prompt,
                  std::string& value) override {
    // value is overwritten only when the user accepts, so a cancel leaves the caller's text as it
    // was and returns false.
    bool accepted = false;
    const QString text = QInputDialog::getText(nullptr, ToQString(caption), ToQString(prompt),
                                               QLineEdit::Normal, ToQString(value), &accepted);
    if (accepted)
      value = FromQString(text);
    return accepted;
  }

  void MessageBeep(unsigned) override { QApplication::beep(); }

 private:
  // Icon bits outside the four known kinds show no icon.
  static QMessageBox::Icon IconOf(unsigned flags) {
    switch (flags & base::MB_ICONMASK) {
      case base::MB_ICONERROR:
        return QMessageBox::Critical;
      case base::MB_ICONQUESTION:
        return QMessageBox::Question;
      case base::MB_ICONWARNING:
        return QMessageBox::Warning;
      case base::MB_ICONINFORMATION:
        return QMessageBox::Information;
      default:
        return QMessageBox::NoIcon;
    }
  }
};

}  // namespace

TAgentApplication::TAgentApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(kTitle);
  // The window hides to the tray; a message box closing while it is hidden must not end
  // the program. The main window's closing ends it instead.
  setQuitOnLastWindowClosed(false);
  base::SetDialogProvider(std::make_unique<QtDialogProvider>());
  // The wake-up only posts. QueuedConnection defers CheckSynchronize to a later turn of the event
  // loop of the thread the application object lives in, whatever thread calls the wake-up.
  base::SetSynchronizeWakeUp([this] {
    QMetaObject::invokeMethod(
        this, [] { base::CheckSynchronize(); }, Qt::QueuedConnection);
  });
}

TAgentApplication::~TAgentApplication() {
  // Cleared first because the wake-up captures this, and no later wake-up may post to an
  // application that is gone.
  base::SetSynchronizeWakeUp(nullptr);
  base::SetDialogProvider(nullptr);
}

bool TAgentApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"));
  }
  // Reached only after a report; false tells Qt the event was not handled.
  return false;
}

void ShowException(const std::exception& error) {
  base::MessageBox(error.what(), kTitle, base::MB_OK | base::MB_ICONERROR);
}

void ShowException(const std::exception_ptr& error) {
  try {
    // Rethrown to recover the exception's type; anything not derived from std::exception is shown
    // as "Unknown error".
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"));
  }
}

}  // namespace app
