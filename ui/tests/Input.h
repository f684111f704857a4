// Synthetic mouse input for widget tests: events go straight to the widget, and the
// pointer is moved too, for code that asks which widget is under it.
#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace ui::testing {

inline void SendMouse(QWidget& widget, QEvent::Type type, QPoint at,
                      Qt::MouseButton button = Qt::LeftButton) {
  const QPoint global = widget.mapToGlobal(at);
  QCursor::setPos(global);
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
  QMouseEvent event(type, QPointF(at), QPointF(global),
                    type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

inline void Press(QWidget& widget, QPoint at = {2, 2}) {
  SendMouse(widget, QEvent::MouseButtonPress, at);
}
inline void Release(QWidget& widget, QPoint at = {2, 2}) {
  SendMouse(widget, QEvent::MouseButtonRelease, at);
}
inline void MoveTo(QWidget& widget, QPoint at = {2, 2}) {
  SendMouse(widget, QEvent::MouseMove, at);
}
inline void ClickAt(QWidget& widget, QPoint at = {2, 2}) {
  Press(widget, at);
  Release(widget, at);
}

}  // namespace ui::testing
