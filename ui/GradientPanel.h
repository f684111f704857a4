// A panel whose background is a stepped gradient, a picture, or its parent shining
// through (unit OrvCtrls).
#pragma once

#include <QImage>
#include <QWidget>

#include "ui/Controls.h"

namespace ui {

// Enumerator order gives bvNone the value 0, bvLowered 1, bvRaised 2 and bvSpace 3.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Caption, Color, BackgroundMode, the two gradient colours and Transparent are Qt properties, so
// they can be read and written by name through the meta-object system. Alignment, the bevels and
// BorderWidth are reachable only through their C++ accessors.
class TGradientPanel : public QWidget {
  Q_OBJECT
  NIMBREL_PUBLISHED_CONTROL
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(ui::TColor Color READ Color WRITE SetColor)
  Q_PROPERTY(TBackgroundMode BackgroundMode READ BackgroundMode WRITE SetBackgroundMode)
  Q_PROPERTY(ui::TColor GradientBeginColor READ GradientBeginColor WRITE SetGradientBeginColor)
  Q_PROPERTY(ui::TColor GradientEndColor READ GradientEndColor WRITE SetGradientEndColor)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

 public:
  enum TBackgroundMode {
    bkmNone,
    bkmGradientHorz,
    bkmGradientVert,
    bkmCenter,
    bkmStretch,
    bkmTile
  };
  // Registers the enum with the meta-object system so the BackgroundMode property can be read and
  // written through QMetaProperty.
  Q_ENUM(TBackgroundMode)

  explicit TGradientPanel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut bevel);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut bevel);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);

  const QImage& Background() const { return background_; }
  // Virtual, like the other background setters, so a subclass can override them.
  virtual void SetBackground(const QImage& background);
  TBackgroundMode BackgroundMode() const { return backgroundMode_; }
  virtual void SetBackgroundMode(TBackgroundMode mode);
  TColor GradientBeginColor() const { return gradientBeginColor_; }
  virtual void SetGradientBeginColor(TColor color);
  TColor GradientEndColor() const { return gradientEndColor_; }
  virtual void SetGradientEndColor(TColor color);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  TMouseEvent OnMouseDown;

 protected:
  // Paints the background of the given part of the client area.
  virtual void PaintBackground(QPainter& painter, QRect rect);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool IsGradient() const;
  void PaintFrameAndCaption(QPainter& painter);

  QString caption_;
  TAlignment alignment_ = taCenter;
  // clBtnFace is a system colour (index 15). It is not a fixed RGB value: ColorToRGB resolves it
  // through the application palette's Button role.
  TColor color_ = clBtnFace;
  TBevelCut bevelInner_ = bvNone;
  // With these defaults, a new panel has a single raised outer bevel one pixel wide and no border.
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  QImage background_;
  // With bkmNone as the default, the gradient colours and the Background image have no say until a
  // mode is chosen.
  TBackgroundMode backgroundMode_ = bkmNone;
  // TColor keeps red in the low byte, so clBlue is 0xFF0000.
  TColor gradientBeginColor_ = clBlue;
  TColor gradientEndColor_ = clBlack;
  bool transparent_ = false;
};

}  // namespace ui
