// A list of equally sized images, drawn by index.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>

class QPainter;

namespace ui {

class TImageList : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName)
  Q_PROPERTY(int Width READ Width)
  Q_PROPERTY(int Height READ Height)
  Q_PROPERTY(int Count READ Count)

 public:
  explicit TImageList(QObject* owner = nullptr, int width = 16, int height = 16);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return int(images_.size()); }

  // Adds an image, scaled to the list's size (in device-independent pixels, so an image
  // with a device pixel ratio keeps it); returns its index.
  int Add(const QImage& image);
  void Clear() { images_.clear(); }
  // The image or icon at an index; empty outside 0 .. Count - 1.
  QImage GetBitmap(int index) const;
  QIcon GetIcon(int index) const;
  void Draw(QPainter& painter, int x, int y, int index) const;

 private:
  int width_;
  int height_;
  QList<QImage> images_;
};

}  // namespace ui
