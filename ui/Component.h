// The component model of the class library, mapped onto Qt: a component is a QObject,
// its owner is its QObject parent, its name is the object name and its published
// properties are Qt properties under the names the window code and the language files
// use (`Caption`, `Hint`, `Enabled`, ...).
#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace ui {

// The class name as the language files write it: the C++ class without its namespace
// ("TAgentMainform", not "app::TAgentMainform").
QString ClassName(const QObject* object);

// The component of that name owned, directly or through its controls, by the root;
// null when there is none. Names compare ignoring case, as the class library does.
QObject* FindComponent(const QObject* root, const QString& name);

// Components that finish their set-up once the whole form exists (the class library's
// "loaded from the form resource" step). TForm::Loaded calls it on every component.
class TLoadable {
 public:
  virtual ~TLoadable() = default;
  virtual void Loaded() = 0;
};

}  // namespace ui
