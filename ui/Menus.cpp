/*
 * A TMenuItem is a QAction that adds itself to its popup menu when it is created. Its triggered
 * signal goes to Click, and the action link decides there whether OnClick or the bound action
 * runs. Binding an action makes the item mirror the action's caption, hint and state. Setting a
 * caption on the item itself stops the caption part of that mirroring. Default flags are kept in
 * the items and turned into Qt's single default action by the menu.
 */
#include "ui/Menus.h"

#include "ui/ActnList.h"

namespace ui {

TMenuItem::TMenuItem(TPopupMenu& menu) : QAction(&menu), menu_(menu) {
  menu_.addAction(this);
  // Every trigger, from the mouse or the keyboard, is routed through Click.
  connect(this, &QAction::triggered, this, [this] { Click(); });
}

void TMenuItem::SetCaption(const QString& caption) {
  ownCaption_ = true;
  ShowCaption(caption);
}

QString TMenuItem::Caption() const {
  // A separator keeps no text, so the caption is reported as "-" so that it can be read back as it
  // was written.
  return isSeparator() ? QStringLiteral("-") : text();
}

void TMenuItem::ShowCaption(const QString& caption) {
  const bool separator = caption == QLatin1String("-");
  setSeparator(separator);
  setText(separator ? QString() : caption);
}

void TMenuItem::SetChecked(bool checked) {
  // Unchecking leaves the item checkable.
  if (checked)
    setCheckable(true);
  setChecked(checked);
}

void TMenuItem::SetDefault(bool isDefault) {
  default_ = isDefault;
  // The menu rescans all its items, so setting or clearing a flag takes effect at once.
  menu_.UpdateDefaultAction();
}

void TMenuItem::SetAction(TAction* action) {
  // A new binding drops the item's own caption, so the action's caption shows until SetCaption is
  // called again.
  ownCaption_ = false;
  actionLink_.Bind(action, *this, [this](TAction& bound) {
    // A translated hint of a caption-less action must not wipe the item's own caption.
    if (!ownCaption_)
      ShowCaption(bound.text());
    setToolTip(bound.toolTip());
    setEnabled(bound.isEnabled());
    setVisible(bound.isVisible());
  });
}

void TMenuItem::Click() {
  actionLink_.Click(this, OnClick);
}

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {}

int TPopupMenu::Count() const {
  return int(actions().size());
}

TMenuItem* TPopupMenu::Items(int index) const {
  const QList<QAction*> items = actions();
  // Actions added to the menu that are not TMenuItems come back as null.
  return index >= 0 && index < items.size() ? qobject_cast<TMenuItem*>(items[index]) : nullptr;
}

void TPopupMenu::Popup(const QPoint& globalPosition) {
  popup(globalPosition);
}

void TPopupMenu::UpdateDefaultAction() {
  for (int i = 0; i < Count(); ++i) {
    if (TMenuItem* item = Items(i); item != nullptr && item->Default()) {
      setDefaultAction(item);
      return;
    }
  }
  // No flagged item: the bold entry is cleared.
  setDefaultAction(nullptr);
}

}  // namespace ui
