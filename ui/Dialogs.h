// The open-file dialog.
#pragma once

#include <QObject>
#include <QString>

namespace ui {

enum TOpenOption : int {
  ofHideReadOnly = 1,   // no read-only check box (Qt's dialog never has one)
  ofFileMustExist = 2,  // only an existing file can be picked
  ofEnableSizing = 4,   // the dialog can be resized
};

class TOpenDialog : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(QString Title READ Title WRITE SetTitle)
  Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)
  Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
  Q_PROPERTY(QString InitialDir READ InitialDir WRITE SetInitialDir)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

 public:
  explicit TOpenDialog(QObject* owner = nullptr);

  QString Title() const { return title_; }
  void SetTitle(const QString& title) { title_ = title; }
  QString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const QString& extension) { defaultExt_ = extension; }
  // Pairs of display name and pattern separated by "|": "Log files|*.log".
  QString Filter() const { return filter_; }
  void SetFilter(const QString& filter) { filter_ = filter; }
  QString InitialDir() const { return initialDir_; }
  void SetInitialDir(const QString& directory) { initialDir_ = directory; }
  QString FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }
  int Options() const { return options_; }
  void SetOptions(int options) { options_ = options; }

  // The filter in Qt's form: "Log files (*.log)", entries joined by ";;".
  QString NameFilters() const;

  // Shows the dialog; true when the user picked a file, which `FileName` then holds.
  bool Execute();

 private:
  QString title_;
  QString defaultExt_;
  QString filter_;
  QString initialDir_;
  QString fileName_;
  int options_ = ofHideReadOnly | ofEnableSizing;
};

}  // namespace ui
