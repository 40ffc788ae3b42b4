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
