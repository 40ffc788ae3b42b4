// Which values may not share a register, as a symmetric matrix of bits: a row is a value's set of neighbours.
// The fixed values come first. They all interfere with one another, which the matrix does not spell out.
#pragma once

#include "compiler/core/support/bit_set.h"

namespace tessu::compiler {

class InterferenceGraph {
 public:
  explicit InterferenceGraph(Arena& arena) : arena_(&arena), rows_(arena) {}

  // Without edges.
  void reset(int value_count, int fixed_count) {
    for (BitSet& row : rows_) row.reset_all();
    rows_.reserve(value_count);
    while (rows_.size() < value_count) rows_.push_back(BitSet(*arena_, value_count));
    fixed_count_ = fixed_count;
  }

  bool interferes(int a, int b) const { return a != b && (max(a, b) < fixed_count_ || rows_[a].test(b)); }
  const BitSet& neighbours(int value) const { return rows_[value]; }
  int degree(int value) const { return rows_[value].count() + (value < fixed_count_ ? fixed_count_ - 1 : 0); }

  void add_interference(int a, int b) {
    if (a == b || max(a, b) < fixed_count_) return;
    rows_[a].set(b);
    rows_[b].set(a);
  }

  void remove_interference(int a, int b) {
    rows_[a].reset(b);
    rows_[b].reset(a);
  }

  // The survivor takes over the edges of the other.
  void merge(int survivor, int other) {
    for (int neighbour : rows_[other]) {
      rows_[neighbour].reset(other);
      add_interference(survivor, neighbour);
    }
    rows_[other].reset_all();
  }

 private:
  Arena* arena_;
  Vector<BitSet> rows_;
  int fixed_count_ = 0;
};

}  // namespace tessu::compiler
