#include "compiler/backend/schedule/prepare/prepare_program.h"

#include "compiler/backend/schedule/model/issue_model.h"
#include "compiler/backend/schedule/prepare/global_values.h"
#include "compiler/core/flow/producer_marking.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

// Whether the two run one after the other with nothing between them.
bool runs_straight_into(const Block& first, const Block& second) {
  return first.successors.size() == 1 && second.predecessors.size() == 1 && !second.start_marker().next()->is_phi() &&
         !first.is_call_block() && !first.is_any() && !first.is_mirror() && !second.is_any();
}

void merge_entry_and_exit(ShaderUnit& unit) {
  Block* first = unit.entry().successor();
  if (first && !first->is_exit() && runs_straight_into(unit.entry(), *first)) {
    for (IrInstruction& instruction : unit.entry().instructions_reversed()) first->prepend(instruction);
  }
  Block* last = unit.exit().predecessor();
  if (last && runs_straight_into(*last, unit.exit())) {
    for (IrInstruction& instruction : unit.exit().instructions()) {
      if (!instruction.is(OpcodeCategory::BARRIER)) last->append(instruction);
    }
  }
}

// The address register and the constant windows do not keep their contents from block to block.
void repeat_distant_index_moves(IrInstruction& reader) {
  if (reader.is_phi()) return;
  for (int i : reader.all_source_indices()) {
    IrInstruction* move = reader.producer(i);
    if (!move || move->block() == reader.block()) continue;
    if (!index_move_to_index_file(*move) && !index_move_to_kc(*move)) continue;
    reader.set_producer(i, &insert_before(reader, move->clone()));
    move->erase_if_unused();
  }
}

// The access leaves its result in the queue, and the instruction that stood for it takes it from there.
void read_through_queue(IrInstruction& read) {
  IrInstruction& access = insert_before(read, read.clone());
  access.remove_merge_source();
  access.dest = {RegisterFile::LDS_Q, access.id(), Lanes::only(X)};
  access.saturate = false;
  access.output_scale = 0;
  access.flags.clear({InstructionFlag::GLOBAL, InstructionFlag::FIXED_DESTINATION, InstructionFlag::FIXED_WRITE});

  const Lanes lanes = read.written_lanes();
  read.remove_extra_sources();
  read.rebuild(Opcode::MOVE, {{access, Swizzle::replicate(X).restricted_to(lanes)}});

  // The queue cannot wait for the value that a global partial write merges into.
  IrInstruction* taker = &read;
  if (read.is_partial_write() && read.has(InstructionFlag::GLOBAL)) {
    taker = &insert_before(read, read.unit().new_instruction(Opcode::MOVE, lanes, {read.source(1)}));
    read.set_source(1, {*taker, Swizzle::identity_on(lanes)});
  }
  taker->flags.set(InstructionFlag::POPS_QUEUE);
}

// The coordinates of a fetch that takes gradients are needed for the neighbouring pixels too, covered or not.
void mark_restricted_producers(ShaderUnit& unit) {
  PtrVector<IrInstruction> seeds(unit.scratch());
  for_each_instruction(unit, [&](const IrInstruction& instruction) {
    IrInstruction* coordinate = is_placement_restricted(instruction) ? instruction.producer(1) : nullptr;
    if (!coordinate || coordinate->has(InstructionFlag::FEEDS_RESTRICTED_FETCH)) return;
    coordinate->flags.set(InstructionFlag::FEEDS_RESTRICTED_FETCH);
    seeds.push_back(coordinate);
  });
  if (!seeds.empty()) mark_producers(seeds, InstructionFlag::FEEDS_RESTRICTED_FETCH, BlockFlag::FEEDS_RESTRICTED_FETCH);
}

}  // namespace

void prepare_program(ShaderUnit& unit) {
  merge_entry_and_exit(unit);
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (instruction.is(Opcode::SUBR_COPY)) instruction.change_opcode(Opcode::MOVE);
    repeat_distant_index_moves(instruction);
  });
  unit.target().issue_model().begin_program(unit);

  mark_global_values(unit);
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (is_lds_read(instruction) || index_move_from_lds(instruction)) read_through_queue(instruction);
  });
  if (unit.is_pixel() && unit.option_enabled(Option::MARK_RESTRICTED_PRODUCERS)) mark_restricted_producers(unit);
}

}  // namespace tessu::compiler
