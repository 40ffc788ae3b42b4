/*
 * Decides when a move can be looked through, and rewrites readers of those that can. Both entry
 * points share one test of what counts as a removable copy; propagate_copies then works from the
 * reader's side, source by source, while is_foldable_move only answers a question and changes
 * nothing. A replacement operand is built in full and tested before it is stored, so a refused
 * source is left as it was.
 */
#include "compiler/ssa/renaming/copies.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

bool has_allocatable_fixed_destination(const IrInstruction& instruction) {
  return instruction.has(InstructionFlag::FIXED_DESTINATION) &&
         instruction.unit().physical.is_allocatable(instruction.dest.number);
}

bool is_removable_copy(const IrInstruction& copy) {
  return copy.is(Opcode::MOVE) && copy.producer(1) && !copy.has_extra_sources() && regfile_is_varying(copy.dest.file) &&
         !has_allocatable_fixed_destination(copy);
}

// An indexed register means something else once its index has moved on, as the loop counter may in another block.
bool can_read_through(const IrInstruction& copy, const IrInstruction& reader) {
  if (!is_removable_copy(copy) || copy.has_result_modifier() || writes_constant_channel(copy)) return false;
  const RegisterFile file = copy.source_file(1);
  if (!regfile_is_constant(file) && !regfile_is_stage_input(file)) return false;
  const IndexKind index = regfile_index_kind(file);
  return index == IndexKind::NONE || (is_indexed_by_loop(index) && copy.block() == reader.block());
}

bool propagate_copy(IrInstruction& reader, int k) {
  const IrInstruction& copy = *reader.producer(k);
  // The modifiers and swizzles of copy and reader are combined first. Cutting the swizzle to the
  // channels that the reader uses comes before the target's tests, so that unread channels do not
  // weigh in them.
  IrOperand original = copy.source(1).read_through(reader.source(k));
  original.swizzle = original.swizzle.restricted_to(source_channels_read(reader, k));
  if (reader.info().runs_on_scalar_unit()) original.swizzle = original.swizzle.filled_with_first();

  const TargetDescription& target = reader.unit().target();
  if (!target.check_operand_legality(reader, k, *original.producer, original.absolute, original.negate) ||
      !covers_source_reads(reader, k, copy) || !target.accepts_operand_swizzle(reader, k, original.swizzle)) {
    return false;
  }
  reader.set_source(k, original);
  ++reader.unit().statistics.propagated_sources;
  return true;
}

}  // namespace

bool is_foldable_move(const IrInstruction& move) {
  const ShaderUnit& unit = move.unit();
  if (!is_removable_copy(move) || !is_plain_full_move(move) || move.is_root()) return false;
  const RegisterFile file = move.source_file(1);
  // The count of folded moves is compared with its limit but not raised here, so asking twice
  // about one move uses up nothing.
  return !regfile_is_uniform(file) && file != RegisterFile::PSB && regfile_index_kind(file) == IndexKind::NONE &&
         unit.option_enabled(Option::MOVE_FOLDING) &&
         unit.counters.folded_moves < unit.compiler().limits.move_fold_limit;
}

void propagate_copies(IrInstruction& instruction) {
  if (!instruction.unit().option_enabled(Option::COPY_PROPAGATION)) return;
  for (int k : instruction.source_indices()) {
    const IrInstruction* const producer = instruction.producer(k);
    // The first refusal ends the walk: sources before it keep their new operands, and those after
    // it are not tried.
    if (producer && can_read_through(*producer, instruction) && !propagate_copy(instruction, k)) return;
  }
}

}  // namespace tessu::compiler
