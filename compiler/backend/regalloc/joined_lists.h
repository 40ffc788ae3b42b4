// Lists by value that join when their values merge, at once: each is a chain of entries in one vector.
#pragma once

#include "compiler/core/support/vector.h"

namespace tessu::compiler {

template <typename T>
class JoinedLists {
 public:
  explicit JoinedLists(Arena& arena) : entries_(arena), lists_(arena) {}

  // Empties every list, and makes one for each value.
  void reset(int value_count) {
    entries_.clear();
    lists_.clear();
    lists_.resize(value_count);
  }

  void add(int value, T item) {
    List& list = lists_[value];
    entries_.push_back({item, NO_ENTRY});
    const int entry = entries_.size() - 1;
    (list.count == 0 ? list.first : entries_[list.last].next) = entry;
    list.last = entry;
    ++list.count;
  }

  // The survivor's list takes over the other's.
  void join(int survivor, int other) {
    List& into = lists_[survivor];
    List& from = lists_[other];
    if (from.count == 0) return;
    (into.count == 0 ? into.first : entries_[into.last].next) = from.first;
    into.last = from.last;
    into.count += from.count;
    from = {};
  }

  int count(int value) const { return lists_[value].count; }

  // Calls visit(item) for the value's items, in the order of their adding, until a visit answers false. Answers
  // whether every visit answered true.
  template <typename Visitor>
  bool all_of(int value, Visitor visit) const {
    for (int entry = lists_[value].first; entry != NO_ENTRY; entry = entries_[entry].next) {
      if (!visit(entries_[entry].item)) return false;
    }
    return true;
  }

  // Likewise, but first takes out of the list, for good, each item that spent(item) answers has no more to say, so
  // that a list which keeps such items is walked past each of them once.
  template <typename Spent, typename Visitor>
  bool all_of_dropping(int value, Spent spent, Visitor visit) {
    List& list = lists_[value];
    int before = NO_ENTRY;
    for (int entry = list.first; entry != NO_ENTRY;) {
      const int next = entries_[entry].next;
      if (spent(entries_[entry].item)) {
        unlink(list, before, entry);
      } else {
        if (!visit(entries_[entry].item)) return false;
        before = entry;
      }
      entry = next;
    }
    return true;
  }

 private:
  static constexpr int NO_ENTRY = -1;

  struct Entry {
    T item;
    int next;
  };
  struct List {
    int first = NO_ENTRY;
    int last = NO_ENTRY;
    int count = 0;
  };

  void unlink(List& list, int before, int entry) {
    const int next = entries_[entry].next;
    (before == NO_ENTRY ? list.first : entries_[before].next) = next;
    if (list.last == entry) list.last = before;
    --list.count;
  }

  Vector<Entry> entries_;
  Vector<List> lists_;  // by value
};

}  // namespace tessu::compiler
