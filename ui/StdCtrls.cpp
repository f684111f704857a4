/*
 * Thin wrappers around Qt's label, line edit, combo box and radio button that add a password
 * character, a combo box item list that keeps the selection by its text, and a click event for
 * radio buttons.
 */
#include "ui/StdCtrls.h"

namespace ui {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::SetPasswordChar(const QString& passwordChar) {
  // Only the first character is kept, and any non-empty value switches the edit to password echo.
  passwordChar_ = passwordChar.left(1);
  setEchoMode(passwordChar_.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
}

QStringList TComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i)
    items.append(itemText(i));
  return items;
}

void TComboBox::SetItems(const QStringList& items) {
  const QString selected = currentText();
  clear();
  addItems(items);
  // If the previously selected text is not among the new items, indexOf returns -1 and nothing is
  // selected.
  setCurrentIndex(selected.isEmpty() ? -1 : int(items.indexOf(selected)));
}

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent) {
  // Fires only when the button becomes checked, including checks made from code, because toggled
  // is emitted for those as well.
  connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
    if (checked && OnClick)
      OnClick(this);
  });
}

}  // namespace ui
