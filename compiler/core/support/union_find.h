// Disjoint sets of the numbers below a bound, with path halving. The caller chooses which root survives a union.
#pragma once

#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class UnionFind {
 public:
  UnionFind(Arena& arena, int size) : parent_(arena) { grow(size); }

  void grow(int size) {
    parent_.reserve(size);
    while (parent_.size() < size) parent_.push_back(parent_.size());
  }

  int find(int v) {
    while (parent_[v] != v) v = parent_[v] = parent_[parent_[v]];
    return v;
  }

  // The set of `member` joins the set of `root`, which keeps its representative.
  void link(int root, int member) { parent_[find(member)] = find(root); }

 private:
  Vector<int> parent_;
};

}  // namespace tessu::compiler
