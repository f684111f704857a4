// Collections of the class library: an owned, ordered list of items with published
// properties (list view columns, the controls of the appearance component). A collection
// is reached from its owner through an object property, and its items by position.
#pragma once

#include <QObject>
#include <memory>
#include <vector>

namespace ui {

class TCollection;

class TCollectionItem : public QObject {
  Q_OBJECT

 public:
  explicit TCollectionItem(TCollection& collection);

  TCollection& Collection() const { return collection_; }
  int Index() const;

 protected:
  // Tells the collection that a property of this item changed.
  void Changed();

 private:
  TCollection& collection_;
};

class TCollection : public QObject {
  Q_OBJECT

 public:
  explicit TCollection(QObject* owner);
  ~TCollection() override;

  int Count() const { return int(items_.size()); }
  // The item at a 0-based position; null outside 0 .. Count - 1.
  TCollectionItem* Items(int index) const;
  void Delete(int index);
  void Clear();

 protected:
  // Adds an item made by the subclass, which knows the item class.
  template <class Item>
  Item& AddItem() {
    auto item = std::make_unique<Item>(*this);
    Item& added = *item;
    items_.push_back(std::move(item));
    Update(&added);
    return added;
  }

  // Called after items were added, removed or changed (item null: the whole list).
  virtual void Update(TCollectionItem* item);

 private:
  friend class TCollectionItem;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};

}  // namespace ui
