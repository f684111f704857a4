#include "ui/ImgList.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

TImageList::TImageList(QObject* owner, int width, int height)
    : QObject(owner), width_(width), height_(height) {}

int TImageList::Add(const QImage& image) {
  images_.append(
      image.size() == QSize(width_, height_)
          ? image
          : image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  return Count() - 1;
}

QImage TImageList::GetBitmap(int index) const {
  return index >= 0 && index < Count() ? images_[index] : QImage();
}

QIcon TImageList::GetIcon(int index) const {
  const QImage image = GetBitmap(index);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

void TImageList::Draw(QPainter& painter, int x, int y, int index) const {
  const QImage image = GetBitmap(index);
  if (!image.isNull())
    painter.drawImage(x, y, image);
}

}  // namespace ui
