/*
 * Maps Qt objects onto the class library's naming: a class name without its namespace, and a
 * case-insensitive search for a named component among every descendant of a root.
 */
#include "ui/Component.h"

#include <QMetaObject>

namespace ui {

QString ClassName(const QObject* object) {
  const QString name = QString::fromLatin1(object->metaObject()->className());
  const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? name : name.mid(colons + 2);
}

QObject* FindComponent(const QObject* root, const QString& name) {
  // An empty name finds nothing, so the unnamed objects among the descendants never match.
  if (name.isEmpty())
    return nullptr;
  for (QObject* child : root->findChildren<QObject*>()) {
    if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
      return child;
  }
  return nullptr;
}

}  // namespace ui
