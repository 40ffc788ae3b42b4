// Which channels of which values are live at the end of each block: the least solution of
//
//   out(b) = union of in(s) over the successors s
//   in(b)  = read(b) + (out(b) - defined(b))
//
// A subroutine is solved twice. Alone, it tells its callers what it reads. Then its exit takes on whatever is live
// after any of its calls, so that its own values keep clear of those registers.
#pragma once

#include "compiler/backend/regalloc/values/channel_effects.h"

namespace tessu::compiler {

struct BlockLiveness {
  BlockLiveness(Arena& arena, int value_count)
      : live_in(arena, value_count), live_out(arena, value_count), defined(arena, value_count) {}

  ChannelSet live_in;
  ChannelSet live_out;
  ChannelSet defined;
};

struct Liveness {
  BlockLiveness& operator[](const Block& block) const { return *by_block_id[block.id()]; }

  PtrVector<BlockLiveness> by_block_id;
};

// In the scratch arena.
Liveness compute_component_liveness(AllocatorState& state);

}  // namespace tessu::compiler
