#include "ui/ExtCtrls.h"

#include <QPixmap>

namespace ui {

TTimer::TTimer(QObject* owner) : QObject(owner) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (OnTimer)
      OnTimer(this);
  });
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(int milliseconds) {
  timer_.setInterval(milliseconds < 0 ? 0 : milliseconds);
  Restart();
}

// A zero interval would make QTimer fire on every pass of the event loop.
void TTimer::Restart() {
  if (enabled_ && timer_.interval() > 0) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

TImage::TImage(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
}

void TImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  setPixmap(QPixmap::fromImage(picture));
}

}  // namespace ui
