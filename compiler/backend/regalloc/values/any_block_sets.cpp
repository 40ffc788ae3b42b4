/*
 * Renews the two sets in steps: stale members are dropped, a loss from either set starts a search
 * of the following blocks for the sources of placement-restricted instructions, and the merge
 * sources of outputs are added. The search stays within the arm of the enclosing if, and without
 * such an if it adds nothing.
 */
#include "compiler/backend/regalloc/values/any_block_sets.h"

#include "compiler/core/flow/regions.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool drop_stale(PtrVector<IrInstruction>& set) {
  const int before = set.size();
  set.remove_if([](const IrInstruction* member) { return !member->is_live() || !writes_temp_register(*member); });
  return set.size() < before;
}

// The channels that an output keeps from earlier in the block leave the block with it.
void add_merged_outputs(AnyBlock& block) {
  // The size is read afresh each time round, so added members are examined too: if C merges from B
  // and B from A, output C brings in B and then A.
  for (int i = 0; i < block.outputs.size(); ++i) {
    IrInstruction* const earlier = block.outputs[i]->merge_producer();
    if (earlier && earlier->block() == &block && writes_temp_register(*earlier)) block.outputs.push_unique(earlier);
  }
}

void add_restricted_sources(AnyBlock& any, const Block& block) {
  for (const IrInstruction& instruction : block.instructions()) {
    if (!is_placement_restricted(instruction)) continue;
    for (const IrOperand& source : instruction.all_sources()) {
      if (!source.producer || !writes_temp_register(*source.producer)) continue;
      if (source.producer->block() == &any) {
        any.add_output(*source.producer);
      } else if (dominates(*source.producer->block(), any)) {
        any.add_input(*source.producer);
      }
    }
  }
}

void collect_from_rest_of_arm(AnyBlock& any) {
  const IfHeaderBlock* const header = find_enclosing_if(any).header;
  if (!header) return;
  for (const Block* block = any.successor(); block && block != header->footer && !block->is_jump();) {
    if (block->is_region_header()) {
      // Blocks inside a nested region are passed over, and the walk resumes at its closing footer.
      block = &closing_footer_of(*block);
    } else if (block->is_loop_footer()) {
      return;
    } else {
      add_restricted_sources(any, *block);
      block = block->successor();
    }
  }
}

}  // namespace

void prune_any_block_sets(AnyBlock& block) {
  const bool lost_input = drop_stale(block.inputs);
  const bool lost_output = drop_stale(block.outputs);
  if (lost_input || lost_output) collect_from_rest_of_arm(block);
  // Comes last, so that outputs found by the search bring their merge sources along too.
  add_merged_outputs(block);
}

}  // namespace tessu::compiler
