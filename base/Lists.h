// The class library's plain list of objects and the library's stack built on it. By
// default they hold objects without owning them; a list with OwnsObjects set frees
// what it holds on Delete, Clear and destruction (lists made by the object reader own
// what they read, since nothing else does).
#pragma once

#include <vector>

#include "base/Classes.h"

namespace base {

class TList : public TObject {
  NIMBREL_CLASS(TList, TObject)

  TList() = default;
  explicit TList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TList() override;

  int Count() const { return static_cast<int>(items_.size()); }
  TObject* Get(int index) const;
  void Put(int index, TObject* item);
  int Add(TObject* item);
  void Insert(int index, TObject* item);
  void Delete(int index);
  // Takes the item off the list without freeing it.
  TObject* Extract(int index);
  void Clear();
  void Move(int from, int to);
  void Exchange(int index1, int index2);
  int IndexOf(const TObject* item) const;

  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<TObject*> items_;
  bool ownsObjects_ = false;
};

// Last in, first out on top of the list; Pop and Peek raise EListError when empty.
class TStack : public TList {
  NIMBREL_CLASS(TStack, TList)

  using TList::TList;
  void Push(TObject* item) { Add(item); }
  TObject* Pop();
  TObject* Peek() const;
};

}  // namespace base
