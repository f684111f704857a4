// What every visual control publishes, whatever Qt widget it is built on.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "ui/Graphics.h"

class QMouseEvent;
class QWidget;

namespace ui {

// Font style bits as the `Style` property of a font holds them.
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Mouse buttons and the shift state that mouse events carry.
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : int {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64,
};
using TShiftState = int;

using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent =
    std::function<void(QObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, TShiftState shift, int x, int y)>;

// The shift state of the keyboard modifiers held now.
TShiftState KeyboardShiftState();
// The button of a mouse event, and the event's modifiers and buttons as a shift state.
TMouseButton ButtonOf(const QMouseEvent& event);
TShiftState ShiftOf(const QMouseEvent& event);

// The `Font` sub-object of a control: a view onto the widget's QFont and text colour, so
// that a path such as Label1\Font.Name reaches the font through a published property.
class TFont : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ Name WRITE SetName)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(int Style READ Style WRITE SetStyle)
  Q_PROPERTY(ui::TColor Color READ Color WRITE SetColor)

 public:
  explicit TFont(QWidget* control);

  QString Name() const;
  void SetName(const QString& name);
  int Size() const;
  void SetSize(int points);
  int Style() const;
  void SetStyle(int style);
  TColor Color() const;
  void SetColor(TColor color);

 private:
  QWidget* control_;
};

// The font object of a control, made on first use and owned by the control.
TFont* FontOf(QWidget* control);

// The control's `Color`: its background colour. Setting it makes the control paint an
// opaque background of that colour, as the class library's controls do.
TColor ControlColor(const QWidget* control);
void SetControlColor(QWidget* control, TColor color);

}  // namespace ui

// The properties every control publishes. Put it inside the class body of a QWidget
// subclass, after Q_OBJECT.
#define NIMBREL_PUBLISHED_CONTROL                              \
  Q_PROPERTY(QString Name READ objectName WRITE setObjectName) \
  Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)     \
  Q_PROPERTY(bool Visible READ Visible WRITE setVisible)       \
  Q_PROPERTY(QString Hint READ toolTip WRITE setToolTip)       \
  Q_PROPERTY(ui::TFont* Font READ Font)                        \
                                                               \
 public:                                                       \
  bool Visible() const {                                       \
    return !isHidden();                                        \
  }                                                            \
  ui::TFont* Font() {                                          \
    return ui::FontOf(this);                                   \
  }                                                            \
                                                               \
 private:

// The `Color` of a control that leaves its background to Qt's palette. Controls that
// paint their own background publish a `Color` of their own instead.
#define NIMBREL_PUBLISHED_COLOR                          \
  Q_PROPERTY(ui::TColor Color READ Color WRITE SetColor) \
                                                         \
 public:                                                 \
  ui::TColor Color() const {                             \
    return ui::ControlColor(this);                       \
  }                                                      \
  void SetColor(ui::TColor color) {                      \
    ui::SetControlColor(this, color);                    \
  }                                                      \
                                                         \
 private:
