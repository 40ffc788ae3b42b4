// A bit set that is part of a record: plain words, empty when zeroed. Its indexes often come straight from tokens, so
// one that lies outside the set is never a member and cannot be made one.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tessu {

template <int BITS, typename Index = int>
class FixedBitSet {
 public:
  static constexpr int SIZE = BITS;

  constexpr FixedBitSet() = default;
  constexpr FixedBitSet(std::initializer_list<Index> members) {
    for (Index member : members) set(member);
  }

  constexpr bool test(Index index) const { return holds(index) && (words_[word_of(index)] & bit_of(index)) != 0; }
  constexpr void set(Index index, bool on = true) {
    if (holds(index)) assign(words_ + word_of(index), bit_of(index), on);
  }
  constexpr void clear(Index index) { set(index, false); }

  constexpr void set_all(const FixedBitSet& members, bool on = true) {
    for (int i = 0; i < WORD_COUNT; ++i) assign(words_ + i, members.words_[i], on);
  }
  // From first to last, both included.
  constexpr void set_range(int first, int last, bool on = true) {
    for (int index = first; index <= last && index < BITS; ++index) set(static_cast<Index>(index), on);
  }

  constexpr bool empty() const {
    for (uint32_t word : words_) {
      if (word != 0) return false;
    }
    return true;
  }

 private:
  static constexpr int WORD_COUNT = (BITS + 31) / 32;

  static constexpr void assign(uint32_t* word, uint32_t bits, bool on) { *word = on ? *word | bits : *word & ~bits; }
  static constexpr bool holds(Index index) { return static_cast<uint32_t>(index) < static_cast<uint32_t>(BITS); }
  static constexpr uint32_t word_of(Index index) { return static_cast<uint32_t>(index) / 32; }
  static constexpr uint32_t bit_of(Index index) { return 1u << (static_cast<uint32_t>(index) % 32); }

  uint32_t words_[WORD_COUNT] = {};
};

// One bit for each register of a constant file.
using ConstantRegisterSet = FixedBitSet<256>;

}  // namespace tessu
