// Which channels of which values are live at the end of each block: the least solution of
//
//   out(b) = union of in(s) over the successors s
//   in(b)  = read(b) + (out(b) - defined(b))
//
// A subroutine is solved twice. Alone, it tells its callers what it reads. Then its exit takes on whatever is live
// after any of its calls, so that its own values keep clear of those registers.
//
// The values do not meet in these equations, so each is solved on its own over the blocks that it reaches, and the
// answer keeps only what is live: its size grows with the program's live ranges rather than with blocks times values.
#pragma once

#include <algorithm>

#include "compiler/backend/regalloc/values/channel_effects.h"

namespace tessu::compiler {

// Some channels of one value, in a word: a program whose values live across most of its blocks has millions of these.
class ValueChannels {
 public:
  ValueChannels() = default;
  ValueChannels(int value, Lanes lanes) : word_(static_cast<uint32_t>(value) << LANE_COUNT | lanes.bits()) {}

  int value() const { return static_cast<int>(word_ >> LANE_COUNT); }
  Lanes lanes() const { return Lanes::from_bits(word_); }

 private:
  uint32_t word_ = 0;
};

struct Liveness {
  // By increasing value.
  Span<const ValueChannels> live_out(const Block& block) const {
    const int first = first_by_block_id[block.id()];
    return {channels.begin() + first, first_by_block_id[block.id() + 1] - first};
  }

  // The channels of one value that are live at the end of the block.
  Lanes live_out_of(const Block& block, int value) const {
    const Span<const ValueChannels> live = live_out(block);
    const ValueChannels* const found = std::lower_bound(
        live.begin(), live.end(), value, [](ValueChannels channels, int sought) { return channels.value() < sought; });
    return found != live.end() && found->value() == value ? found->lanes() : Lanes();
  }

  // Where each block's channels begin, and after the last block where they end.
  Vector<int> first_by_block_id;
  Vector<ValueChannels> channels;
};

// In the scratch arena.
Liveness compute_component_liveness(AllocatorState& state);

}  // namespace tessu::compiler
