/*
 * Keeps raw object pointers in a vector, checks each index against the count and frees items only
 * when the list owns them. The stack pushes and pops at the vector's end through the list's own
 * Add and Extract.
 */
#include "base/Lists.h"

#include <algorithm>
#include <string>

#include "base/Exceptions.h"

namespace base {

TList::~TList() {
  Clear();
}

void TList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

TObject* TList::Get(int index) const {
  CheckIndex(index, Count());
  return items_[index];
}

void TList::Put(int index, TObject* item) {
  CheckIndex(index, Count());
  items_[index] = item;
}

int TList::Add(TObject* item) {
  items_.push_back(item);
  return Count() - 1;
}

void TList::Insert(int index, TObject* item) {
  // The limit is Count() + 1, so an index equal to the count appends at the end.
  CheckIndex(index, Count() + 1);
  items_.insert(items_.begin() + index, item);
}

void TList::Delete(int index) {
  // The item leaves the list before it is freed, so the list never holds a freed pointer.
  TObject* item = Extract(index);
  if (ownsObjects_) {
    delete item;
  }
}

TObject* TList::Extract(int index) {
  CheckIndex(index, Count());
  TObject* item = items_[index];
  items_.erase(items_.begin() + index);
  return item;
}

void TList::Clear() {
  std::vector<TObject*> items;
  // Swapping empties the list before any delete runs, so a destructor that reaches this list finds
  // it empty; items are then freed last to first.
  items.swap(items_);
  if (ownsObjects_) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      delete *it;
    }
  }
}

void TList::Move(int from, int to) {
  CheckIndex(from, Count());
  // The target is checked against the count before removal and names the final position: Move(0,
  // 2) on [a, b, c] gives [b, c, a].
  CheckIndex(to, Count());
  TObject* item = items_[from];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, item);
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(items_[index1], items_[index2]);
}

int TList::IndexOf(const TObject* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  // The first match wins when the same pointer is held twice.
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TObject* TStack::Pop() {
  if (Count() == 0) {
    throw EListError("Stack is empty");
  }
  return Extract(Count() - 1);
}

TObject* TStack::Peek() const {
  if (Count() == 0) {
    throw EListError("Stack is empty");
  }
  return Get(Count() - 1);
}

}  // namespace base
