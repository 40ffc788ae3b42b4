// What an issue group does to the channels of the values: the one account of reads and writes that liveness and
// interference both go by.
#pragma once

#include "compiler/backend/regalloc/values/allocator_state.h"
#include "compiler/core/ir/issue_groups.h"

namespace tessu::compiler {

// Some channels of each value.
class ChannelSet {
 public:
  ChannelSet(Arena& arena, int value_count) : bits(arena, LANE_COUNT * value_count) {}

  Lanes of(int value) const { return Lanes::from_bits(bits.nibble(value)); }
  void add(int value, Lanes lanes) { bits.set_nibble(value, (of(value) | lanes).bits()); }
  void remove(int value, Lanes lanes) { bits.set_nibble(value, (of(value) - lanes).bits()); }

  // Calls visit(value, lanes) for each value that has any, a word of the set at a time. A visit may change the set:
  // it is not called again for a value it has already passed, nor for one later in the same word that only it gave
  // channels.
  template <typename Visitor>
  void for_each(Visitor visit) const {
    constexpr int VALUES_PER_WORD = 32 / LANE_COUNT;
    for (int word = 0; word < bits.word_count(); ++word) {
      for (uint32_t ahead = bits.word(word); ahead != 0;) {
        const int nibble = __builtin_ctz(ahead) / LANE_COUNT;
        ahead &= ~(0xfu << nibble * LANE_COUNT);
        const int value = word * VALUES_PER_WORD + nibble;
        if (const Lanes lanes = of(value); !lanes.empty()) visit(value, lanes);
      }
    }
  }

  BitSet bits;
};

struct ChannelWrite {
  int value = NO_VALUE;
  Lanes written;
  Lanes kept;  // taken over from the merge source

  explicit operator bool() const { return value != NO_VALUE; }
  Lanes defined() const { return written | kept; }
};

// The channels of a partial write's merge source that have a value and show through.
Lanes kept_channels(const IrInstruction& instruction);

// Nothing for an instruction that only names a value: a phi, or the declaration of what a register holds at the start.
ChannelWrite channels_written(AllocatorState& state, const IrInstruction& instruction);

// The two halves of a step backwards over a group:  live = (live - defined) + read
void remove_definitions(AllocatorState& state, IssueGroup group, ChannelSet& live);
void add_uses(AllocatorState& state, IssueGroup group, ChannelSet& live);

}  // namespace tessu::compiler
