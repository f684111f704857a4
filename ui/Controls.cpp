/*
 * Translates Qt input and appearance state into the class library's values: keyboard modifiers and
 * mouse buttons become shift-state bits, and a widget's QFont and palette become the Font and
 * Color properties. TFont keeps no font of its own. Each getter reads the control's current font
 * or palette, and each setter copies it, changes one part and writes it back, so changes made
 * through Qt directly show through too. FontOf keeps one TFont per control by reusing an existing
 * direct child before making a new one.
 */
#include "ui/Controls.h"

#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

namespace ui {

namespace {

TShiftState ShiftOfModifiers(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? ssShift : 0) | (modifiers & Qt::AltModifier ? ssAlt : 0) |
         (modifiers & Qt::ControlModifier ? ssCtrl : 0);
}

}  // namespace

TShiftState KeyboardShiftState() {
  return ShiftOfModifiers(QGuiApplication::queryKeyboardModifiers());
}

TMouseButton ButtonOf(const QMouseEvent& event) {
  switch (event.button()) {
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      // Covers no button at all, as in a move, and any button other than right and middle.
      return mbLeft;
  }
}

TShiftState ShiftOf(const QMouseEvent& event) {
  // button() is the button that caused the event; on a release Qt has already dropped it from
  // buttons(), so OR-ing it back in keeps the released button in the shift state.
  const Qt::MouseButtons buttons = event.buttons() | event.button();
  return ShiftOfModifiers(event.modifiers()) | (buttons & Qt::LeftButton ? ssLeft : 0) |
         (buttons & Qt::RightButton ? ssRight : 0) | (buttons & Qt::MiddleButton ? ssMiddle : 0) |
         (event.type() == QEvent::MouseButtonDblClick ? ssDouble : 0);
}

TFont::TFont(QWidget* control) : QObject(control), control_(control) {}

QString TFont::Name() const {
  return control_->font().family();
}

void TFont::SetName(const QString& name) {
  QFont font = control_->font();
  font.setFamily(name);
  control_->setFont(font);
}

int TFont::Size() const {
  // QFont reports -1 here when the font's size was set in pixels.
  return control_->font().pointSize();
}

void TFont::SetSize(int points) {
  if (points <= 0)
    return;
  QFont font = control_->font();
  font.setPointSize(points);
  control_->setFont(font);
}

int TFont::Style() const {
  const QFont font = control_->font();
  return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
         (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0);
}

void TFont::SetStyle(int style) {
  QFont font = control_->font();
  // Each bit is tested on its own, e.g. a style of 5 sets bold and underline and clears italic and
  // strike-out.
  font.setBold(style & fsBold);
  font.setItalic(style & fsItalic);
  font.setUnderline(style & fsUnderline);
  font.setStrikeOut(style & fsStrikeOut);
  control_->setFont(font);
}

TColor TFont::Color() const {
  return FromQColor(control_->palette().color(control_->foregroundRole()));
}

void TFont::SetColor(TColor color) {
  QPalette palette = control_->palette();
  palette.setColor(control_->foregroundRole(), ToQColor(color));
  // Input widgets draw their text in QPalette::Text rather than the foreground role, so both are
  // set.
  palette.setColor(QPalette::Text, ToQColor(color));
  control_->setPalette(palette);
}

TFont* FontOf(QWidget* control) {
  // Only direct children are searched, so the font object of a child control is never taken for
  // this one; the empty name matches any object name.
  auto* font = control->findChild<TFont*>(QString(), Qt::FindDirectChildrenOnly);
  return font != nullptr ? font : new TFont(control);  // owned by the control
}

TColor ControlColor(const QWidget* control) {
  return FromQColor(control->palette().color(control->backgroundRole()));
}

void SetControlColor(QWidget* control, TColor color) {
  QPalette palette = control->palette();
  palette.setColor(control->backgroundRole(), ToQColor(color));
  control->setPalette(palette);
  // Without this, most child widgets would not paint the background role they were just given.
  control->setAutoFillBackground(true);
}

}  // namespace ui
