#include "ui/SynchronizeWakeUp.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "base/Exceptions.h"
#include "base/Synchronize.h"

namespace ui {

namespace {

// Queued to the application object, so it runs on the thread of its event loop.
void PostCheckSynchronize(QCoreApplication* application) {
  QMetaObject::invokeMethod(
      application, [] { base::CheckSynchronize(); }, Qt::QueuedConnection);
}

}  // namespace

SynchronizeWakeUp::SynchronizeWakeUp() {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application)
    throw base::EInvalidOperation("The hand-over wake-up needs a QCoreApplication");
  base::SetSynchronizeWakeUp([application] { PostCheckSynchronize(application); });
  PostCheckSynchronize(application);
}

SynchronizeWakeUp::~SynchronizeWakeUp() {
  base::SetSynchronizeWakeUp({});
}

}  // namespace ui
