/*
 * Keeps an open-file dialog's settings as plain properties and builds a QFileDialog only inside
 * Execute. The "|"-separated filter is turned into Qt's name-filter form there, and the picked
 * file is copied back into FileName.
 */
#include "ui/Dialogs.h"

#include <QFileDialog>
#include <QStringList>
#include <QWidget>

namespace ui {

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

QString TOpenDialog::NameFilters() const {
  const QStringList parts = filter_.split(QLatin1Char('|'));
  QStringList filters;
  // Reads name/pattern pairs, dropping a trailing name with no pattern; "Log files|*.log;*.txt"
  // gives "Log files (*.log *.txt)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters.append(parts[i] + QLatin1String(" (") + patterns + QLatin1Char(')'));
  }
  return filters.join(QLatin1String(";;"));
}

bool TOpenDialog::Execute() {
  QFileDialog dialog(qobject_cast<QWidget*>(parent()), title_, initialDir_, NameFilters());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((options_ & ofFileMustExist) ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultExt_);
  dialog.setSizeGripEnabled(options_ & ofEnableSizing);
  if (!fileName_.isEmpty())
    dialog.selectFile(fileName_);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  fileName_ = dialog.selectedFiles().constFirst();
  return true;
}

}  // namespace ui
