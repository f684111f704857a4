// The class library's string list: strings with attached objects, sorted or in insertion
// order, with name=value access and the class library's text forms. Positions count
// from 0 here, as in the class library's lists.
//
// Objects attached to strings are not owned unless OwnsObjects is set; then Delete,
// Clear and destruction free them (replacing an object with PutObject frees nothing).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Classes.h"

namespace base {

// Line break of Text: the class library's, so texts joined here match the files and
// peers that were written with it.
inline constexpr std::string_view kLineBreak = "\r\n";

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TPersistent {
  NIMBREL_CLASS(TStringList, TPersistent)

  using NotifyEvent = std::function<void(TStringList& sender)>;
  // Orders two strings: negative, zero or positive.
  using CompareFunc = std::function<int(const TStringList& list, int index1, int index2)>;

  TStringList() = default;
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TStringList() override;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }
  void Put(int index, std::string text);
  TObject* GetObject(int index) const;
  virtual void PutObject(int index, TObject* object);

  int Add(std::string text) { return AddObject(std::move(text), nullptr); }
  virtual int AddObject(std::string text, TObject* object);
  void Insert(int index, std::string text) { InsertObject(index, std::move(text), nullptr); }
  virtual void InsertObject(int index, std::string text, TObject* object);
  virtual void Delete(int index);
  virtual void Clear();
  // Moves the string with its object; frees nothing. Not allowed on a sorted list.
  virtual void Move(int from, int to);
  void Exchange(int index1, int index2);
  // Appends every string of the source with its object.
  virtual void AddStrings(const TStringList& source);

  // From another string list: clear, take its separators and quote, then AddStrings.
  void Assign(const TPersistent& source) override;

  // Binary search of a sorted list: true when found; index is the match (the first
  // of equal strings unless duplicates are accepted) or where the text would go.
  bool Find(std::string_view text, int& index) const;
  int IndexOf(std::string_view text) const;
  int IndexOfObject(const TObject* object) const;

  // name=value access; names compare by the list's case rule.
  int IndexOfName(std::string_view name) const;
  std::string Names(int index) const;
  std::string Values(std::string_view name) const;
  // An empty value deletes the entry; a new name is appended.
  void SetValue(std::string_view name, std::string_view value);
  // The text after the first separator; empty when the string has none.
  std::string ValueFromIndex(int index) const;

  // Each string followed by kLineBreak. Setting splits at CR, LF or CR LF; a final
  // line break adds no empty string.
  std::string Text() const;
  void SetText(std::string_view text);
  // Strings joined by the delimiter; a string holding a blank, a control character,
  // the quote or the delimiter is quoted (quote doubled inside).
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);
  // DelimitedText with ',' and '"'.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);

  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

  void Sort();
  void CustomSort(const CompareFunc& compare);
  // Byte order; without case sensitivity ASCII letters compare upper-cased.
  int CompareStrings(std::string_view a, std::string_view b) const;

  // OnChange fires once when the outermost EndUpdate closes a bracket with changes,
  // or after each change outside a bracket; OnChanging before each change.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  NotifyEvent OnChange;
  NotifyEvent OnChanging;

  // Same strings in the same order (objects are not compared).
  bool Equals(const TStringList& other) const;

 protected:
  struct Item {
    std::string text;
    TObject* object = nullptr;
  };

  void CheckIndex(int index, int limit) const;
  [[noreturn]] void Error(const std::string& message) const;
  void Changing();
  void Changed();
  // Takes the object off the string without freeing it.
  TObject* ExtractObject(int index);

 private:
  void InsertItem(int index, std::string text, TObject* object);
  std::string JoinDelimited(char delimiter, char quote) const;
  void SplitDelimited(std::string_view text, char delimiter, char quote);
  void FreeObjects();

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
  int updateCount_ = 0;
  bool changedInUpdate_ = false;
};

// The list's strings joined with the separator; an empty or missing list gives "".
std::string JoinList(const TStringList* list, std::string_view separator);

}  // namespace base
