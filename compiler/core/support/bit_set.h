// A set of the numbers below a bound, one bit each, in an arena.
#pragma once

#include <cassert>
#include <cstdint>

#include "compiler/core/support/vector.h"

namespace tessu::compiler {

class BitSet {
 public:
  explicit BitSet(Arena& arena, int size = 0) : words_(arena, words_for(size)), size_(size) {}

  int size() const { return size_; }
  // False for any number outside the set's bounds.
  bool test(int i) const { return i >= 0 && i < size_ && (words_[i / 32] & bit(i)) != 0; }
  void set(int i) { word_of(i) |= bit(i); }
  void reset(int i) { word_of(i) &= ~bit(i); }
  void set_all();
  void reset_all();
  void grow(int size);

  int count() const;
  // The first member, or the first number that is none, at or after `from`; -1 when there is no such number.
  int next_set(int from) const;
  int next_clear(int from) const;

  // These work on as many bits as both sets have.
  void copy_from(const BitSet& other);
  bool unite(const BitSet& other);                                   // answers whether the set grew
  bool unite_difference(const BitSet& other, const BitSet& except);  // likewise
  void subtract(const BitSet& other);

  // The bits 32i to 32i + 31, for walks that take a word at a time.
  int word_count() const { return words_.size(); }
  uint32_t word(int i) const { return words_[i]; }
  void unite_word(int i, uint32_t bits) { words_[i] |= bits; }

  // Bits 4i to 4i + 3, for sets that track the four channels of each value.
  unsigned nibble(int i) const { return words_[i / 8] >> (i % 8 * 4) & 0xf; }
  void set_nibble(int i, unsigned bits) { words_[i / 8] ^= (nibble(i) ^ bits) << (i % 8 * 4); }

  struct Iterator {
    const BitSet* set;
    int index;

    int operator*() const { return index; }
    void operator++() { index = set->next_set(index + 1); }
    bool operator!=(const Iterator& other) const { return index != other.index; }
  };
  Iterator begin() const { return {this, next_set(0)}; }
  Iterator end() const { return {this, -1}; }

 private:
  static int words_for(int size) { return (size + 31) / 32; }
  static uint32_t bit(int i) { return 1u << (i % 32); }
  uint32_t& word_of(int i) {
    assert(i >= 0 && i < size_);
    return words_[i / 32];
  }
  int next(int from, uint32_t invert) const;
  void trim();

  Vector<uint32_t> words_;
  int size_;
};

}  // namespace tessu::compiler
