#include "ui/Forms.h"

#include "ui/Component.h"

namespace ui {

namespace {

QList<TForm*>& FormList() {
  static QList<TForm*> forms;
  return forms;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  FormList().append(this);
}

TForm::~TForm() {
  FormList().removeOne(this);
  DestroyWindow();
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
  ShowWindow(visible ? TShowCommand::Show : TShowCommand::Hide);
}

void TForm::ShowWindow(TShowCommand command) {
  switch (command) {
    case TShowCommand::Hide:
      QWidget::setVisible(false);
      break;
    case TShowCommand::Show:
      QWidget::setVisible(true);
      break;
    case TShowCommand::Minimize:
      QWidget::showMinimized();
      break;
    case TShowCommand::Restore:
      QWidget::showNormal();
      break;
  }
}

// The window goes away with the form; a stand-in for the system's window destruction
// hooks in here.
void TForm::DestroyWindow() {
  QWidget::destroy();
}

}  // namespace ui
