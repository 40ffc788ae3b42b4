// Which values may not share a register, as a symmetric matrix of bits: a row is a value's set of neighbours.
// The fixed values come first. They all interfere with one another, which the matrix does not spell out.
#pragma once

#include <array>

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
    value_count_ = value_count;
  }

  bool interferes(int a, int b) const { return a != b && (max(a, b) < fixed_count_ || rows_[a].test(b)); }
  const BitSet& neighbours(int value) const { return rows_[value]; }
  int degree(int value) const { return rows_[value].count() + (value < fixed_count_ ? fixed_count_ - 1 : 0); }

  void add_interference(int a, int b) {
    if (a == b || max(a, b) < fixed_count_) return;
    rows_[a].set(b);
    rows_[b].set(a);
  }

  // One half of an edge, from a's side, for a builder that makes the graph symmetric once it has added them all.
  void add_half(int a, int b) {
    if (a != b && max(a, b) >= fixed_count_) rows_[a].set(b);
  }

  // The halves from a's side to each value of bit k in word word_index of a row, 32 * word_index + k.
  void add_halves(int a, int word_index, uint32_t values) {
    const int first = word_index * TILE;
    if (a >= first && a < first + TILE) values &= ~(1u << (a - first));
    if (a < fixed_count_) {
      for (int fixed = first; fixed < fixed_count_ && fixed < first + TILE; ++fixed) values &= ~(1u << (fixed - first));
    }
    rows_[a].unite_word(word_index, values);
  }

  // Gives every half its other half: the matrix becomes the union of itself and its transpose.
  void make_symmetric() {
    const int tiles = (value_count_ + TILE - 1) / TILE;
    for (int across = 0; across < tiles; ++across) {
      for (int down = across; down < tiles; ++down) {
        Tile upper = tile(across, down);
        Tile lower = tile(down, across);
        transpose(upper);
        transpose(lower);
        unite_tile(across, down, lower);
        unite_tile(down, across, upper);
      }
    }
  }

  void remove_interference(int a, int b) {
    rows_[a].reset(b);
    rows_[b].reset(a);
  }

  // The survivor takes over the edges of the other: its row a word at a time, and its column a bit in each neighbour's.
  void merge(int survivor, int other) {
    BitSet& from = rows_[other];
    for (int word_index = 0; word_index < from.word_count(); ++word_index) {
      for (uint32_t bits = from.word(word_index); bits != 0; bits &= bits - 1) {
        const int neighbour = word_index * TILE + __builtin_ctz(bits);
        rows_[neighbour].reset(other);
        if (neighbour != survivor && max(survivor, neighbour) >= fixed_count_) rows_[neighbour].set(survivor);
      }
    }
    BitSet& into = rows_[survivor];
    into.unite(from);
    into.reset(survivor);
    if (survivor < fixed_count_) {
      for (int fixed = 0; fixed < fixed_count_; ++fixed) into.reset(fixed);
    }
    from.reset_all();
  }

 private:
  static constexpr int TILE = 32;  // a word of each of so many rows
  using Tile = std::array<uint32_t, TILE>;

  // Rows TILE * row_tile on, their word word_index.
  Tile tile(int row_tile, int word_index) const {
    Tile words{};
    for (int k = 0; k < TILE && row_tile * TILE + k < value_count_; ++k) {
      words[k] = rows_[row_tile * TILE + k].word(word_index);
    }
    return words;
  }

  void unite_tile(int row_tile, int word_index, const Tile& words) {
    for (int k = 0; k < TILE && row_tile * TILE + k < value_count_; ++k) {
      rows_[row_tile * TILE + k].unite_word(word_index, words[k]);
    }
  }

  // Bit i of word k becomes bit k of word i: swaps the two off-diagonal halves, then the quarters within each, and so
  // on down to single bits.
  static void transpose(Tile& words) {
    uint32_t low = 0x0000ffff;
    for (int shift = TILE / 2; shift != 0; shift >>= 1, low ^= low << shift) {
      for (int k = 0; k < TILE; k = (k + shift + 1) & ~shift) {
        const uint32_t swapped = ((words[k] >> shift) ^ words[k + shift]) & low;
        words[k + shift] ^= swapped;
        words[k] ^= swapped << shift;
      }
    }
  }

  Arena* arena_;
  Vector<BitSet> rows_;
  int fixed_count_ = 0;
  int value_count_ = 0;
};

}  // namespace tessu::compiler
