#include "ui/Collection.h"

namespace ui {

TCollectionItem::TCollectionItem(TCollection& collection) : collection_(collection) {}

int TCollectionItem::Index() const {
  for (int i = 0; i < collection_.Count(); ++i) {
    if (collection_.Items(i) == this)
      return i;
  }
  return -1;
}

void TCollectionItem::Changed() {
  collection_.Update(this);
}

TCollection::TCollection(QObject* owner) : QObject(owner) {}

// Items go first and one by one, so that an item's destructor still finds its
// collection whole.
TCollection::~TCollection() {
  while (!items_.empty()) {
    std::unique_ptr<TCollectionItem> item = std::move(items_.back());
    items_.pop_back();
  }
}

TCollectionItem* TCollection::Items(int index) const {
  return index >= 0 && index < Count() ? items_[std::size_t(index)].get() : nullptr;
}

void TCollection::Delete(int index) {
  if (index < 0 || index >= Count())
    return;
  // Take the item out before destroying it, so the list never holds a dying item.
  std::unique_ptr<TCollectionItem> item = std::move(items_[std::size_t(index)]);
  items_.erase(items_.begin() + index);
  item.reset();
  Update(nullptr);
}

void TCollection::Clear() {
  while (!items_.empty())
    Delete(Count() - 1);
}

void TCollection::Update(TCollectionItem*) {}

}  // namespace ui
