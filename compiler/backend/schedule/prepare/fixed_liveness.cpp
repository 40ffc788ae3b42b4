/*
 * Finds, for each block, the physical register numbers that are needed at its start and at its
 * end. The constructor first turns every read into bits, then carries the `in` sets backwards over
 * branches, calls and returns until none of them grows. live_out only looks up that result, so it
 * describes the program as it stood at construction.
 */
#include "compiler/backend/schedule/prepare/fixed_liveness.h"

#include "compiler/backend/schedule/prepare/read_values.h"

namespace tessu::compiler {
namespace {

// A partial write leaves its other lanes to the value it merges into, so the walk goes down the
// merge chain until each wanted lane has its writer. For a read of xy whose last writer covers y,
// it goes on with x alone.
void note_fixed_writers(BitSet& live, const IrInstruction& value, Lanes lanes) {
  for (const IrInstruction* writer = &value; writer && !lanes.empty(); writer = writer->merge_producer()) {
    if (!writes_temp_register(*writer)) return;
    const int number = writer->dest.number;
    if (writer->has(InstructionFlag::FIXED_DESTINATION) && number >= 0 && number < live.size()) live.set(number);
    lanes -= writer->written_lanes();
  }
}

// A phi reads source i at the end of this block.
const Block* origin_of_source(const IrInstruction& phi, int i) {
  // Sources count from 1, call sites and predecessors from 0. The entry of a subroutine is reached
  // from its calls, so source 2 of a phi there belongs to call site 1.
  if (const SubrEntryBlock* entry = phi.block()->as<SubrEntryBlock>()) return entry->call_sites.get(i - 1);
  return phi.block()->predecessor(i - 1);
}

}  // namespace

FixedLiveness::FixedLiveness(ShaderUnit& unit) : sets_(unit.scratch(), unit.block_id_count()) {
  const int register_count = unit.target().registers.total_physical_registers();
  for (const Block& block : unit.blocks())
    sets_[block.id()] = &unit.scratch().make<Sets>(unit.scratch(), register_count);
  for_each_instruction(unit, [&](const IrInstruction& instruction) { note_reads(instruction); });

  for (bool changed = true; changed;) {
    changed = false;
    for (const Block& block : unit.blocks().reversed()) changed |= propagate(block);
  }
}

void FixedLiveness::note_reads(const IrInstruction& instruction) {
  for (int i : instruction.all_source_indices()) {
    const Block* origin = instruction.is_phi() ? origin_of_source(instruction, i) : instruction.block();
    if (!origin || !sets_[origin->id()]) continue;
    BitSet& live = instruction.is_phi() ? sets_[origin->id()]->out : sets_[origin->id()]->in;

    // Neither a phi nor a partial write says with a swizzle which lanes it takes over.
    const bool merges = instruction.is_partial_write() && i == instruction.total_sources();
    for_each_value_read(instruction.source(i), [&](const IrInstruction& value, Lanes lanes) {
      note_fixed_writers(live, value, instruction.is_phi() ? ALL_LANES : merges ? ~instruction.written_lanes() : lanes);
    });
  }
}

bool FixedLiveness::propagate(const Block& block) {
  Sets& sets = *sets_[block.id()];
  const auto flows_into = [&](const Block* next) {
    if (next && sets_[next->id()]) sets.out.unite(sets_[next->id()]->in);
  };

  // A subroutine returns to whatever follows any of its calls, so its exit needs what all of those
  // places need.
  if (const SubrExitBlock* exit = block.as<SubrExitBlock>()) {
    for (const CallBlock* call : exit->entry->call_sites) flows_into(call->successor());
  } else if (!block.is_exit()) {
    for (const Block* successor : block.successors) flows_into(successor);
  }
  if (const CallBlock* call = block.as<CallBlock>()) flows_into(call->callee);
  // Other blocks look only at `in`, so another round is needed only when that set grows.
  return sets.in.unite(sets.out);
}

}  // namespace tessu::compiler
