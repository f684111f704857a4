/*
 * Implements the string list as a vector of text-and-object entries. Each mutation runs Changing,
 * the edit, then Changed, and a BeginUpdate/EndUpdate bracket folds a batch into one OnChange.
 * Find, IndexOf, the sorted add path and Sort all order strings by CompareStrings, so the case
 * setting governs both searching and order. Whether the list owns objects decides whether Delete,
 * Clear and the destructor delete them.
 */
#include "base/StringList.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "base/Exceptions.h"

namespace base {
namespace {

bool IsBlankOrControl(char c) {
  return c != 0 && static_cast<unsigned char>(c) <= ' ';
}

// Wraps the text in the quote and doubles each quote inside: a"b becomes "a""b".
std::string Quoted(std::string_view text, char quote) {
  std::string result(1, quote);
  for (char c : text) {
    result += c;
    if (c == quote) {
      result += quote;
    }
  }
  result += quote;
  return result;
}

// Reads a quoted string starting at text[pos] (the opening quote); a doubled quote
// stands for one. An unclosed quote runs to the end of the text.
std::string ExtractQuoted(std::string_view text, size_t& pos, char quote) {
  std::string result;
  ++pos;
  while (pos < text.size()) {
    char c = text[pos++];
    if (c == quote) {
      // A doubled quote adds one quote and reading goes on: "a""b" reads as a"b.
      if (pos < text.size() && text[pos] == quote) {
        ++pos;
      } else {
        break;
      }
    }
    result += c;
  }
  return result;
}

}  // namespace

TStringList::~TStringList() {
  if (ownsObjects_) {
    FreeObjects();
  }
}

void TStringList::FreeObjects() {
  // Frees from the last entry to the first and nulls each pointer, so no entry is left holding a
  // deleted object.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    delete std::exchange(it->object, nullptr);
  }
}

void TStringList::Error(const std::string& message) const {
  throw EStringListError(message);
}

// LIMIT is Count() for access and Count() + 1 for insertion, where index Count() appends.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) {
    Error("List index out of bounds (" + std::to_string(index) + ")");
  }
}

void TStringList::Changing() {
  // Inside an update bracket OnChanging is held back, and EndUpdate never fires it later.
  if (updateCount_ == 0 && OnChanging) {
    OnChanging(*this);
  }
}

void TStringList::Changed() {
  if (updateCount_ > 0) {
    changedInUpdate_ = true;
  } else if (OnChange) {
    OnChange(*this);
  }
}

void TStringList::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate does nothing, so the count never goes below zero.
  if (updateCount_ == 0) {
    return;
  }
  // Only the outermost close fires OnChange, and only when something changed; the flag is cleared
  // before Changed runs.
  if (--updateCount_ == 0 && std::exchange(changedInUpdate_, false)) {
    Changed();
  }
}

const std::string& TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return items_[index].text;
}

void TStringList::Put(int index, std::string text) {
  // Replacing a string could break the sort order, so the call is refused.
  if (sorted_) {
    Error("Operation not allowed on sorted list");
  }
  CheckIndex(index, Count());
  Changing();
  items_[index].text = std::move(text);
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index, Count());
  return items_[index].object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index, Count());
  Changing();
  items_[index].object = object;
  Changed();
}

TObject* TStringList::ExtractObject(int index) {
  CheckIndex(index, Count());
  // Raises no change events and frees nothing; the caller receives the object.
  return std::exchange(items_[index].object, nullptr);
}

int TStringList::AddObject(std::string text, TObject* object) {
  int index = Count();
  // On an unsorted list index stays Count() and the entry is appended; a sorted list gets the
  // insertion point from Find. Under dupAccept that point is the first of the equal strings, so
  // adding "b" to [a, b, c] inserts at 1.
  if (sorted_ && Find(text, index)) {
    switch (duplicates_) {
      case TDuplicates::dupIgnore:
        return index;
      case TDuplicates::dupError:
        // Error always throws, so this case never falls through into dupAccept.
        Error("String list does not allow duplicates");
      case TDuplicates::dupAccept:
        break;
    }
  }
  InsertItem(index, std::move(text), object);
  return index;
}

void TStringList::InsertObject(int index, std::string text, TObject* object) {
  if (sorted_) {
    Error("Operation not allowed on sorted list");
  }
  CheckIndex(index, Count() + 1);
  InsertItem(index, std::move(text), object);
}

void TStringList::InsertItem(int index, std::string text, TObject* object) {
  Changing();
  items_.insert(items_.begin() + index, Item{std::move(text), object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Changing();
  // The pointer is read before the entry is erased and deleted only afterwards, so the entry is
  // already gone when an owned object is destroyed.
  TObject* object = items_[index].object;
  items_.erase(items_.begin() + index);
  if (ownsObjects_) {
    delete object;
  }
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) {
    return;
  }
  Changing();
  if (ownsObjects_) {
    FreeObjects();
  }
  items_.clear();
  Changed();
}

void TStringList::Move(int from, int to) {
  // Equal indexes return before any check, even on a sorted list or out of range.
  if (from == to) {
    return;
  }
  CheckIndex(from, Count());
  CheckIndex(to, Count());
  if (sorted_) {
    Error("Operation not allowed on sorted list");
  }
  Changing();
  // Erase, then reinsert at TO: Move(0, 2) on [a, b, c] gives [b, c, a].
  Item item = std::move(items_[from]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  Changing();
  std::swap(items_[index1], items_[index2]);
  Changed();
}

void TStringList::AddStrings(const TStringList& source) {
  // Copy first: the source may be this list.
  std::vector<Item> items = source.items_;
  // One bracket around the loop fires a single OnChange. Each item goes through the virtual
  // AddObject, so overrides and the sorted and duplicate rules apply, and object pointers are
  // shared with the source.
  BeginUpdate();
  try {
    for (Item& item : items) {
      AddObject(std::move(item.text), item.object);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStringList::Assign(const TPersistent& source) {
  const auto* list = dynamic_cast<const TStringList*>(&source);
  if (list == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Self-assignment returns early, because Clear would otherwise empty the source before it is
  // read.
  if (list == this) {
    return;
  }
  BeginUpdate();
  try {
    // This list keeps its own Sorted, Duplicates, case and ownership settings, so a sorted target
    // orders the incoming strings as they are added.
    Clear();
    nameValueSeparator_ = list->nameValueSeparator_;
    quoteChar_ = list->quoteChar_;
    delimiter_ = list->delimiter_;
    AddStrings(*list);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  // Compares byte by byte up to the shorter length, then puts the shorter string first. "ab" <
  // "abc", and without case sensitivity "abc" against "ABD" gives -1, at C < D.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(caseSensitive_ ? a[i] : platform::UpperAscii(a[i]));
    auto cb = static_cast<unsigned char>(caseSensitive_ ? b[i] : platform::UpperAscii(b[i]));
    if (ca != cb) {
      return ca < cb ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool TStringList::Find(std::string_view text, int& index) const {
  bool found = false;
  int low = 0;
  int high = Count() - 1;
  // Looks for the leftmost string not less than TEXT: a match moves high left, and without
  // dupAccept low is set to the match, which ends the loop there. For [a, b, b, c] and "b" under
  // dupAccept, middle 1 matches and high becomes 0; middle 0 is less, so low becomes 1 and index
  // is 1.
  while (low <= high) {
    int middle = low + (high - low) / 2;
    int c = CompareStrings(items_[middle].text, text);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != TDuplicates::dupAccept) {
          low = middle;
        }
      }
    }
  }
  index = low;
  return found;
}

int TStringList::IndexOf(std::string_view text) const {
  if (sorted_) {
    int index = 0;
    // Find expects the strings to be in CompareStrings order, which a sorted list keeps.
    return Find(text, index) ? index : -1;
  }
  // A linear scan by CompareStrings, so by default matching ignores ASCII case.
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_[i].text, text) == 0) {
      return i;
    }
  }
  return -1;
}

int TStringList::IndexOfObject(const TObject* object) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[i].object == object) {
      return i;
    }
  }
  return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& text = items_[i].text;
    // The name is the text before the first separator, so "a=b=c" has the name a and the value
    // b=c. A string with no separator never matches.
    size_t separator = text.find(nameValueSeparator_);
    if (separator != std::string::npos &&
        CompareStrings(std::string_view(text).substr(0, separator), name) == 0) {
      return i;
    }
  }
  return -1;
}

std::string TStringList::Names(int index) const {
  const std::string& text = Get(index);
  size_t separator = text.find(nameValueSeparator_);
  return separator == std::string::npos ? std::string() : text.substr(0, separator);
}

std::string TStringList::Values(std::string_view name) const {
  int index = IndexOfName(name);
  // A missing name and an empty value both give "".
  return index < 0 ? std::string() : ValueFromIndex(index);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& text = Get(index);
  size_t separator = text.find(nameValueSeparator_);
  return separator == std::string::npos ? std::string() : text.substr(separator + 1);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  int index = IndexOfName(name);
  // An empty value removes the name; when the name is missing nothing happens.
  if (value.empty()) {
    if (index >= 0) {
      Delete(index);
    }
    return;
  }
  std::string entry = std::string(name) + nameValueSeparator_ + std::string(value);
  if (index < 0) {
    Add(std::move(entry));
  } else if (sorted_) {
    // A sorted list keeps its order: the entry moves to where the new text belongs.
    TObject* object = ExtractObject(index);
    // The object was taken off first, so an owning list's Delete frees nothing and the object
    // moves to the new entry.
    Delete(index);
    AddObject(std::move(entry), object);
  } else {
    Put(index, std::move(entry));
  }
}

std::string TStringList::Text() const {
  std::string result;
  // Every string, the last one too, is followed by the break: [a, b] gives "a\r\nb\r\n", and an
  // empty list gives "".
  for (const Item& item : items_) {
    result += item.text;
    result += kLineBreak;
  }
  return result;
}

void TStringList::SetText(std::string_view text) {
  BeginUpdate();
  try {
    Clear();
    size_t pos = 0;
    while (pos < text.size()) {
      // A line ends at the next CR or LF; one CR and then one LF are skipped. So "a\r\n\nb" gives
      // a, "" and b, while LF followed by CR counts as two breaks.
      size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string_view::npos) {
        end = text.size();
      }
      Add(std::string(text.substr(pos, end - pos)));
      pos = end;
      if (pos < text.size() && text[pos] == '\r') {
        ++pos;
      }
      if (pos < text.size() && text[pos] == '\n') {
        ++pos;
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStringList::JoinDelimited(char delimiter, char quote) const {
  // A lone empty string is written as two quotes, so it reads back as one empty string rather than
  // as an empty list.
  if (Count() == 1 && items_[0].text.empty()) {
    return std::string(2, quote);
  }
  std::string result;
  for (int i = 0; i < Count(); ++i) {
    const std::string& text = items_[i].text;
    // Any byte up to space, the quote or the delimiter forces quoting: [a b, c] gives "a b",c.
    bool needsQuotes = std::any_of(text.begin(), text.end(), [&](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == quote || c == delimiter;
    });
    if (i > 0) {
      result += delimiter;
    }
    result += needsQuotes ? Quoted(text, quote) : text;
  }
  return result;
}

void TStringList::SplitDelimited(std::string_view text, char delimiter, char quote) {
  BeginUpdate();
  try {
    Clear();
    size_t pos = 0;
    auto skipBlanks = [&] {
      while (pos < text.size() && IsBlankOrControl(text[pos])) {
        ++pos;
      }
    };
    skipBlanks();
    // Outside quotes a field ends at a blank, a control character or the delimiter, so a b splits
    // into a and b; blanks around fields are skipped.
    while (pos < text.size()) {
      if (text[pos] == quote) {
        Add(ExtractQuoted(text, pos, quote));
      } else {
        size_t start = pos;
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) > ' ' &&
               text[pos] != delimiter) {
          ++pos;
        }
        Add(std::string(text.substr(start, pos - start)));
      }
      skipBlanks();
      if (pos < text.size() && text[pos] == delimiter) {
        // Only a delimiter at the very end adds an empty string here; an empty field between two
        // delimiters is added by the next pass, so "a,,b" gives a, "" and b.
        if (pos + 1 == text.size()) {
          Add(std::string());
        }
        ++pos;
        skipBlanks();
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TStringList::DelimitedText() const {
  return JoinDelimited(delimiter_, quoteChar_);
}

void TStringList::SetDelimitedText(std::string_view text) {
  SplitDelimited(text, delimiter_, quoteChar_);
}

std::string TStringList::CommaText() const {
  return JoinDelimited(',', '"');
}

void TStringList::SetCommaText(std::string_view text) {
  SplitDelimited(text, ',', '"');
}

void TStringList::SetSorted(bool sorted) {
  // Sorting happens before the flag is set, and turning sorting off keeps the current order.
  if (sorted_ != sorted) {
    if (sorted) {
      Sort();
    }
    sorted_ = sorted;
  }
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive_ != caseSensitive) {
    caseSensitive_ = caseSensitive;
    // The order depends on the case rule, so a sorted list is sorted again.
    if (sorted_) {
      Sort();
    }
  }
}

void TStringList::Sort() {
  // CustomSort sorts stably, so equal strings keep their current relative order.
  CustomSort([](const TStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[a].text, list.items_[b].text);
  });
}

void TStringList::CustomSort(const CompareFunc& compare) {
  if (Count() < 2) {
    return;
  }
  Changing();
  // Sort positions, so the comparison sees the list as it stands.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<int>(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  // Entries are moved into a new vector in the sorted order, and each carries its object.
  for (int i : order) {
    sorted.push_back(std::move(items_[i]));
  }
  items_ = std::move(sorted);
  Changed();
}

bool TStringList::Equals(const TStringList& other) const {
  // Strings are compared byte for byte, whatever the case setting.
  if (Count() != other.Count()) {
    return false;
  }
  for (int i = 0; i < Count(); ++i) {
    if (items_[i].text != other.items_[i].text) {
      return false;
    }
  }
  return true;
}

std::string JoinList(const TStringList* list, std::string_view separator) {
  std::string result;
  if (list == nullptr) {
    return result;
  }
  for (int i = 0; i < list->Count(); ++i) {
    if (i > 0) {
      result += separator;
    }
    result += list->Get(i);
  }
  return result;
}

}  // namespace base
