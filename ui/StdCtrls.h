// The standard controls: label, edit, drop-down list, radio button.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

#include "ui/Controls.h"

namespace ui {

class TLabel : public QLabel {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(QString Caption READ text WRITE setText)

 public:
  explicit TLabel(QWidget* parent = nullptr);
};

class TEdit : public QLineEdit {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(QString Text READ text WRITE setText)
  Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE SetPasswordChar)
  Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)

 public:
  explicit TEdit(QWidget* parent = nullptr);

  // Any non-empty character masks the text.
  QString PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(const QString& passwordChar);

 private:
  QString passwordChar_;
};

// A drop-down list: the user picks one of `Items`; `ItemIndex` -1 selects none.
class TComboBox : public QComboBox {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ currentIndex WRITE setCurrentIndex)
  Q_PROPERTY(QString Text READ currentText)

 public:
  explicit TComboBox(QWidget* parent = nullptr);

  QStringList Items() const;
  // Replaces the list; the selected text stays selected when it is still there.
  void SetItems(const QStringList& items);
};

class TRadioButton : public QRadioButton {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR
  Q_PROPERTY(QString Caption READ text WRITE setText)
  Q_PROPERTY(bool Checked READ isChecked WRITE setChecked)

 public:
  explicit TRadioButton(QWidget* parent = nullptr);

  // Runs whenever the button becomes checked, by the user or by the program.
  TNotifyEvent OnClick;
};

}  // namespace ui
