// The body of a loop: copying it, and taking the loop away from around it.
#pragma once

#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {

// Inner loops come before those around them. In the scratch arena.
PtrVector<LoopHeaderBlock> loops_from_last(const ShaderUnit& unit);

// The blocks between the header and the loop footer, as they stand now.
PtrVector<Block> body_blocks(const LoopHeaderBlock& loop);

// Appends copies to a body that falls into its footer, each to run after the one before it.
//
// In SSA form, what a header phi stands for in one copy is what its back edge carried out of the copy before. All phis
// take that step at once, so values that rotate among them stay apart.
class BodyCopier {
 public:
  explicit BodyCopier(LoopHeaderBlock& loop);

  const PtrVector<Block>& original() const { return original_; }
  // The blocks of the new copy, good until the next call. Its jumps out of the loop have their edges, and are counted.
  const PtrVector<Block>& append_copy();
  // For a loop that is about to go: the original reads what enters the loop, and what follows it reads the last copy.
  void resolve_header_phis();

 private:
  IrInstruction* value_of(IrInstruction* original) const;
  template <typename Kind>
  Kind* copy_of(Kind* block) const;

  void step_header_phis();
  void copy_instructions(const Block& block, Block& copy);
  void copy_edges(const Block& block, Block& copy);
  void copy_region_links(const Block& block, Block& copy);
  void remap_copy_sources(IrInstruction& copy);
  void add_call_site(const CallBlock& call, CallBlock& copy);
  void bind_first_iteration_source(IrInstruction& reader, int k) const;

  ShaderUnit& unit_;
  LoopHeaderBlock& loop_;
  PtrVector<Block> original_;
  PtrVector<Block> latest_;
  // By the ids of the originals: what stands for each in the latest copy.
  PtrVector<Block> block_copies_;
  PtrVector<IrInstruction> values_;
};

// The body runs once, in the loop's place, up to its end or to the break that ends it. No other jump may leave it, and
// nothing may read what the header defines.
void dissolve_loop(LoopHeaderBlock& loop);

// Likewise, but the body does not run at all.
void erase_loop(LoopHeaderBlock& loop);

}  // namespace tessu::compiler
