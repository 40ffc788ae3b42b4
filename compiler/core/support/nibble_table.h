// Four bits for each pair of a row and a column, such as a block's id and a value's number, in an arena. A row keeps
// its pairs in a table of its own, open addressing with linear probing, never more than half full. A row that holds
// many pairs also keeps a bit for each column, set where all four bits are: those pairs leave its table when it next
// grows, and the table holds the others. A row turns so as soon as the tables that it outgrew would take a part of the
// room of those bits. So the whole grows with the pairs held where rows are sparse, and with a bit for each row and
// column where they are dense, and a row's pairs sit together, where a table of all the pairs would spread them over
// all of its memory.
#pragma once

#include <cassert>
#include <cstdint>

#include "compiler/core/support/hash_set.h"

namespace tessu::compiler {

class NibbleTable {
 public:
  NibbleTable(Arena& arena, int rows, int columns)
      : arena_(&arena), rows_(arena.make_array<Row>(rows)), full_words_((columns + WORD_BITS - 1) / WORD_BITS) {
    assert(columns < (1 << (WORD_BITS - NIBBLE_BITS)) - 1);
  }
  NibbleTable(const NibbleTable&) = delete;
  NibbleTable& operator=(const NibbleTable&) = delete;

  // 0 for a pair that the table does not hold.
  unsigned get(int row, int column) const {
    const Row& held = rows_[row];
    if (is_full(held, column)) return ALL_BITS;
    return held.slots ? find_slot(held, column) & ALL_BITS : 0;
  }

  // Adds the bits to the pair's, and answers those of them that it did not have.
  unsigned unite(int row, int column, unsigned bits) {
    assert(bits <= ALL_BITS);
    Row& held = rows_[row];
    if (bits == 0 || is_full(held, column)) return 0;
    if (!held.slots) grow(held);
    uint32_t* slot = &find_slot(held, column);
    if (*slot == 0) {
      if (held.full && bits == ALL_BITS) return set_full(held, column);
      if (2 * (held.count + 1) > held.capacity()) {
        grow(held);
        if (held.full && bits == ALL_BITS) return set_full(held, column);
        slot = &find_slot(held, column);
      }
      *slot = key_of(column);
      ++held.count;
    }
    const unsigned added = bits & ~*slot;
    *slot |= added;
    return added;
  }

 private:
  static constexpr int NIBBLE_BITS = 4;
  static constexpr unsigned ALL_BITS = (1u << NIBBLE_BITS) - 1;
  static constexpr int WORD_BITS = 32;
  static constexpr int FIRST_CAPACITY_BITS = 2;
  // A row keeps a bit for each column once the tables that it outgrew would take this part of the room of those bits.
  static constexpr int FULL_SHARE = 4;

  struct Row {
    uint32_t* slots = nullptr;  // a column's key and its bits, or 0 for an empty slot
    uint32_t* full = nullptr;   // by column, for a row that has them: whether all four bits are set
    int count = 0;              // the slots that are not empty
    int capacity_bits = 0;

    int capacity() const { return 1 << capacity_bits; }
  };

  static uint32_t key_of(int column) { return static_cast<uint32_t>(column + 1) << NIBBLE_BITS; }
  static int column_of(uint32_t slot) { return static_cast<int>(slot >> NIBBLE_BITS) - 1; }
  static uint32_t bit_of(int column) { return 1u << (column % WORD_BITS); }

  static bool is_full(const Row& row, int column) {
    return row.full && (row.full[column / WORD_BITS] & bit_of(column)) != 0;
  }
  static unsigned set_full(Row& row, int column) {
    row.full[column / WORD_BITS] |= bit_of(column);
    return ALL_BITS;
  }

  // The column's slot in a row that has a table, or the empty one where it would go.
  static uint32_t& find_slot(const Row& row, int column) {
    const uint32_t key = key_of(column);
    const uint32_t mask = row.capacity() - 1;
    for (uint32_t i = static_cast<uint32_t>(column) * FIBONACCI_MULTIPLIER >> (HASH_BITS - row.capacity_bits);;
         i = (i + 1) & mask) {
      uint32_t& slot = row.slots[i];
      if (slot == 0 || (slot & ~ALL_BITS) == key) return slot;
    }
  }

  // Room for one more pair in the row's table. The tables that a row outgrows stay in the arena; together they take
  // less room than its latest.
  void grow(Row& row) {
    const uint32_t* const old = row.slots;
    const int old_capacity = old ? row.capacity() : 0;
    if (!row.full && FULL_SHARE * 2 * 2 * old_capacity >= full_words_)
      row.full = arena_->make_array<uint32_t>(full_words_);

    int kept = 0;
    for (int i = 0; i < old_capacity; ++i) kept += old[i] != 0 && !goes_to_bits(row, old[i]);
    row.capacity_bits = FIRST_CAPACITY_BITS;
    while (2 * (kept + 1) > row.capacity()) ++row.capacity_bits;
    row.slots = arena_->make_array<uint32_t>(row.capacity());
    row.count = kept;
    for (int i = 0; i < old_capacity; ++i) {
      if (old[i] == 0) continue;
      if (goes_to_bits(row, old[i])) {
        set_full(row, column_of(old[i]));
      } else {
        find_slot(row, column_of(old[i])) = old[i];
      }
    }
  }

  static bool goes_to_bits(const Row& row, uint32_t slot) { return row.full && (slot & ALL_BITS) == ALL_BITS; }

  Arena* arena_;
  Row* rows_;
  int full_words_;
};

}  // namespace tessu::compiler
