// Timer and image.
#pragma once

#include <QImage>
#include <QLabel>
#include <QObject>
#include <QTimer>

#include "ui/Controls.h"

namespace ui {

// A timer that runs `OnTimer` every `Interval` milliseconds while `Enabled`. An interval
// of 0 never fires.
class TTimer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(int Interval READ Interval WRITE SetInterval)

 public:
  explicit TTimer(QObject* owner = nullptr);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int Interval() const { return timer_.interval(); }
  void SetInterval(int milliseconds);

  TNotifyEvent OnTimer;

 private:
  void Restart();

  QTimer timer_;
  bool enabled_ = true;
};

class TImage : public QLabel {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  NIMBREL_PUBLISHED_COLOR

 public:
  explicit TImage(QWidget* parent = nullptr);

  QImage Picture() const { return picture_; }
  void SetPicture(const QImage& picture);

 private:
  QImage picture_;
};

}  // namespace ui
