/*
 * Holds images that are all sized to the list's width and height, in device-independent pixels.
 * Add does the resizing once, at insertion. Every lookup goes through GetBitmap, so an index
 * outside the list gives an empty icon and makes Draw paint nothing.
 */
#include "ui/ImgList.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

TImageList::TImageList(QObject* owner, int width, int height)
    : QObject(owner), width_(width), height_(height) {}

int TImageList::Add(const QImage& image) {
  // The list's size is in device-independent pixels: an image drawn for a dense screen
  // keeps its extra pixels.
  const QSize size(width_, height_);
  // A 32×32 image with a device pixel ratio of 2 measures 16×16 here, so a 16×16 list stores it
  // unscaled.
  if (image.deviceIndependentSize().toSize() == size) {
    images_.append(image);
  } else {
    const qreal ratio = image.devicePixelRatio();
    // A 16×16 list given an image with ratio 2 scales it to 32×32 physical pixels. Setting the
    // ratio back afterwards keeps it drawing at 16×16.
    QImage scaled = image.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    images_.append(scaled);
  }
  // The image was appended, so its index is the last one.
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
