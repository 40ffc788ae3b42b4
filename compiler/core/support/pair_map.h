// A map from pairs of small numbers, such as a block's id and a value's number, to small values, in an arena. It grows
// with the pairs that it holds, where a table indexed by both would grow with the product of their ranges: open
// addressing with linear probing, never more than half full.
#pragma once

#include <cassert>
#include <cstdint>

#include "compiler/core/support/hash_set.h"

namespace tessu::compiler {

template <typename T>
class PairMap {
 public:
  explicit PairMap(Arena& arena) : arena_(&arena) {}
  PairMap(const PairMap&) = delete;
  PairMap& operator=(const PairMap&) = delete;

  int size() const { return count_; }

  // T() for a pair that the map does not hold.
  T get(int first, int second) const {
    const Slot* const slot = slots_ ? &find_slot(first, second) : nullptr;
    return slot && slot->held ? slot->value : T();
  }

  void clear() {
    for (int i = 0; i < capacity_; ++i) slots_[i].held = false;
    count_ = 0;
  }

  // The pair's value, which starts as T().
  T& at(int first, int second) {
    if (2 * (count_ + 1) > capacity_) grow();
    Slot& slot = find_slot(first, second);
    if (!slot.held) {
      slot = Slot{first, second, T(), true};
      ++count_;
    }
    return slot.value;
  }

 private:
  static constexpr int FIRST_CAPACITY_BITS = 4;

  struct Slot {
    int first;
    int second;
    T value;
    bool held;
  };

  static uint32_t hash(int first, int second) {
    return hash_combine(static_cast<uint32_t>(first), static_cast<uint32_t>(second)) * FIBONACCI_MULTIPLIER;
  }

  // The pair's slot, or the empty one where it would go.
  Slot& find_slot(int first, int second) const {
    const uint32_t mask = capacity_ - 1;
    for (uint32_t i = hash(first, second) >> (HASH_BITS - capacity_bits_);; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (!slot.held || (slot.first == first && slot.second == second)) return slot;
    }
  }

  void grow() {
    const Slot* const old = slots_;
    const int old_capacity = capacity_;
    capacity_bits_ = old ? capacity_bits_ + 1 : FIRST_CAPACITY_BITS;
    capacity_ = 1 << capacity_bits_;
    slots_ = arena_->reserve<Slot>(capacity_);
    for (int i = 0; i < capacity_; ++i) slots_[i].held = false;
    for (int i = 0; i < old_capacity; ++i) {
      if (old[i].held) find_slot(old[i].first, old[i].second) = old[i];
    }
    assert(capacity_ > 2 * count_);
  }

  Arena* arena_;
  Slot* slots_ = nullptr;
  int capacity_ = 0;
  int capacity_bits_ = 0;
  int count_ = 0;
};

}  // namespace tessu::compiler
