/*
 * Ties forms to the user32 layer. Each form is listed in a process-wide list from construction to
 * destruction, uses its own address as its handle, and installs FormWindowHost as the window host.
 * Showing runs from the form to ::ShowWindow(handle), then to the host's Show, FindFormByHandle
 * and CarryOutShowCommand, which finally calls QWidget's own methods. Destruction likewise goes
 * through ::DestroyWindow while the form is still listed.
 */
#include "ui/Forms.h"

#include "platform/user32/WindowHost.h"
#include "ui/Component.h"

namespace ui {

namespace {

QList<TForm*>& FormList() {
  // A function-local static, so the list exists before the first form is constructed, whatever the
  // order of static initialisation.
  static QList<TForm*> forms;
  return forms;
}

}  // namespace

// Forms are the windows of the user32 stand-in: a handle is the form's address.
class FormWindowHost : public platform::WindowHost {
 public:
  bool Show(HWND window, int command) override {
    TForm* form = TForm::FindFormByHandle(window);
    if (form == nullptr)
      return false;
    // The result of ShowWindow is whether the window was visible before the command, so it is read
    // before the command is carried out.
    const bool wasVisible = form->isVisible();
    form->CarryOutShowCommand(command);
    return wasVisible;
  }

  bool Destroy(HWND window) override {
    TForm* form = TForm::FindFormByHandle(window);
    if (form == nullptr)
      return false;
    // Releases only the widget's window-system resources; the form object and its list entry
    // remain until its destructor.
    form->QWidget::destroy();
    return true;
  }

  static void Install() {
    static FormWindowHost host;
    // Each form's constructor calls this, and it registers the single static host whenever the
    // current host is a different one.
    if (platform::GetWindowHost() != &host)
      platform::SetWindowHost(&host);
  }
};

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  FormWindowHost::Install();
  FormList().append(this);
}

TForm::~TForm() {
  // Destroyed while still listed, so that whoever sees DestroyWindow can find the form.
  DestroyWindow();
  FormList().removeOne(this);
}

const QList<TForm*>& TForm::Forms() {
  return FormList();
}

void TForm::Loaded() {
  for (QObject* child : findChildren<QObject*>()) {
    if (auto* loadable = dynamic_cast<TLoadable*>(child))
      loadable->Loaded();
  }
}

void TForm::setVisible(bool visible) {
  // Qt's show() and hide() end here, so they too pass through user32; CarryOutShowCommand calls
  // QWidget::setVisible directly so that this override is not entered again.
  ShowWindow(visible ? TShowCommand::Show : TShowCommand::Hide);
}

HWND TForm::Handle() const {
  // An address is unique among live forms and fixed for a form's life, which is what
  // FindFormByHandle relies on.
  return reinterpret_cast<HWND>(const_cast<TForm*>(this));
}

TForm* TForm::FindFormByHandle(HWND handle) {
  for (TForm* form : FormList()) {
    if (form->Handle() == handle)
      return form;
  }
  return nullptr;
}

void TForm::ShowWindow(TShowCommand command) {
  int showCommand = SW_SHOW;
  switch (command) {
    case TShowCommand::Hide:
      showCommand = SW_HIDE;
      break;
    case TShowCommand::Show:
      showCommand = SW_SHOW;
      break;
    case TShowCommand::Minimize:
      showCommand = SW_MINIMIZE;
      break;
    case TShowCommand::Restore:
      showCommand = SW_RESTORE;
      break;
  }
  ::ShowWindow(Handle(), showCommand);
}

void TForm::CarryOutShowCommand(int command) {
  switch (command) {
    case SW_HIDE:
      QWidget::setVisible(false);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      QWidget::showMinimized();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      QWidget::showNormal();
      break;
    case SW_SHOWMAXIMIZED:
      QWidget::showMaximized();
      break;
    default:
      // Any other command, SW_SHOW among them, just makes the form visible and leaves its window
      // state alone.
      QWidget::setVisible(true);
      break;
  }
}

void TForm::DestroyWindow() {
  ::DestroyWindow(Handle());
}

}  // namespace ui
