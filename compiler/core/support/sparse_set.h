// A set of small numbers that is emptied in constant time and walked in time proportional to its size:
// v is a member when dense[sparse[v]] == v, so stale entries of the sparse array do no harm.
#pragma once

#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class SparseSet {
 public:
  SparseSet(Arena& arena, int universe) : sparse_(arena, universe), dense_(arena) {}

  bool contains(int v) const { return sparse_[v] < dense_.size() && dense_[sparse_[v]] == v; }
  const int* begin() const { return dense_.begin(); }
  const int* end() const { return dense_.end(); }

  // Answers whether v is new.
  bool insert(int v) {
    if (contains(v)) return false;
    sparse_[v] = dense_.size();
    dense_.push_back(v);
    return true;
  }

  void remove(int v) {
    if (!contains(v)) return;
    const int last = dense_.take_last();
    if (last == v) return;
    dense_[sparse_[v]] = last;
    sparse_[last] = sparse_[v];
  }

  void clear() { dense_.clear(); }

 private:
  Vector<int> sparse_;
  Vector<int> dense_;
};

}  // namespace tessu::compiler
