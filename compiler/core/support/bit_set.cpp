/*
 * Implements the set operations a 32-bit word at a time. Operations that could set bits past the
 * bound end with trim, because count and grow take those bits to be clear.
 */
#include "compiler/core/support/bit_set.h"

namespace tessu::compiler {

void BitSet::set_all() {
  for (uint32_t& word : words_) word = ~0u;
  trim();
}

void BitSet::reset_all() {
  for (uint32_t& word : words_) word = 0;
}

void BitSet::grow(int size) {
  // The bound never shrinks. Growing from 40 to 50 adds no word, so bits 40 to 49 join as they
  // stand.
  size_ = max(size_, size);
  words_.resize(words_for(size_));
}

int BitSet::count() const {
  int count = 0;
  for (uint32_t word : words_) count += __builtin_popcount(word);
  return count;
}

int BitSet::next_set(int from) const { return next(from, 0); }
int BitSet::next_clear(int from) const { return next(from, ~0u); }

void BitSet::copy_from(const BitSet& other) {
  for (int i = 0; i < min(words_.size(), other.words_.size()); ++i) words_[i] = other.words_[i];
  trim();
}

bool BitSet::unite(const BitSet& other) {
  uint32_t added = 0;
  for (int i = 0; i < min(words_.size(), other.words_.size()); ++i) {
    added |= other.words_[i] & ~words_[i];
    words_[i] |= other.words_[i];
  }
  trim();
  return added != 0;
}

bool BitSet::unite_difference(const BitSet& other, const BitSet& except) {
  uint32_t added = 0;
  for (int i = 0; i < min(words_.size(), other.words_.size()); ++i) {
    const uint32_t difference = other.words_[i] & ~except.words_.get(i);
    added |= difference & ~words_[i];
    words_[i] |= difference;
  }
  trim();
  return added != 0;
}

void BitSet::subtract(const BitSet& other) {
  for (int i = 0; i < min(words_.size(), other.words_.size()); ++i) words_[i] &= ~other.words_[i];
}

// An invert of all ones makes clear bits look set, so one scan serves both searches. The bits past
// the bound then look set too: in a full set of 40, next_clear finds 40, which the bound check
// turns into -1.
int BitSet::next(int from, uint32_t invert) const {
  for (; from < size_; from = (from | 31) + 1) {
    const uint32_t ahead = (words_[from / 32] ^ invert) >> (from % 32);
    if (ahead == 0) continue;
    const int found = from + __builtin_ctz(ahead);
    return found < size_ ? found : -1;
  }
  return -1;
}

// The bits of the last word that lie beyond the bound stay clear.
void BitSet::trim() {
  // For a size of 40 the mask is 0xff, which keeps bits 32 to 39. A size of 0 skips this, so
  // back() is not called on an empty vector.
  if (size_ % 32 != 0) words_.back() &= bit(size_) - 1;
}

}  // namespace tessu::compiler
