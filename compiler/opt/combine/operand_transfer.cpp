/*
 * Holds the steps that the combining rules share when one instruction takes over operands or lanes
 * from another: tests of whether a value can be read elsewhere, the making of operands for a new
 * reader, and the upkeep of merge sources. The tests change nothing, apart from the budget, which
 * counts when asked.
 */
#include "compiler/opt/combine/operand_transfer.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/rewrite/instruction_rewrites.h"

namespace tessu::compiler {

bool is_private_computation(const IrInstruction& instruction) {
  return instruction.has_single_use() && is_alu_operation(instruction) && !is_lds_operation(instruction) &&
         is_ordinary_value(instruction);
}

bool can_read_at(const IrInstruction& reader, const IrInstruction& value, const IrInstruction& present_reader) {
  if (reader.block() == present_reader.block()) return true;
  const auto follows_loop = [](const IrInstruction& i) { return is_indexed_by_loop(regfile_index_kind(i.dest.file)); };
  return !follows_loop(value) && !(is_mix_or_group(value) && uses_loop_index_register(value));
}

bool can_read_sources_of(const IrInstruction& reader, const IrInstruction& other) {
  return !other.has_extra_sources() && all_of(other.sources(), [&](const IrOperand& source) {
    return source.producer && can_read_at(reader, *source.producer, other);
  });
}

// Works on its own copy of the operand, so the caller must still store the result in the reader.
// The producer must not be null.
IrOperand operand_for(IrInstruction& reader, IrOperand operand) {
  IrInstruction& value = *operand.producer;
  const bool is_distant_index = index_move_to_index_file(value) && value.block() != reader.block();
  operand.producer = is_distant_index ? &insert_before(reader, value.clone()) : &clone_if_group(value);
  return operand;
}

IrInstruction* copy_behind(IrInstruction& instruction) {
  IrInstruction* const copy = instruction.is(OpcodeCategory::MIX) ? instruction.producer(1) : &instruction;
  // A copy without a producer is refused too, so callers may follow producer(1) of the answer.
  return copy && copy->is(OpcodeCategory::COPY) && copy->producer(1) ? copy : nullptr;
}

Lanes carried_lanes(const IrInstruction& write) {
  if (!write.is_partial_write()) return {};
  const Lanes recorded = write.source(write.total_sources()).swizzle.used_lanes();
  // The merge source comes last, and its swizzle records the lanes. A write of xy with nothing
  // recorded carries zw; with yz recorded it carries only z.
  return (recorded.empty() ? ALL_LANES : recorded) - write.written_lanes();
}

void carry_lanes(IrInstruction& write, Lanes lanes) {
  write.set_swizzle(write.total_sources(), Swizzle::identity_on(lanes - write.written_lanes()));
}

void merge_over_what_lies_below(IrInstruction& write, IrInstruction& below) {
  // The write's mask must already include the lanes of `below`. If `below` writes z and carries
  // xyw, and the joined write covers xz, yw is left to carry.
  if (below.merge_producer() && !write.written_lanes().full()) {
    write.set_merge_source(*below.merge_producer());
    carry_lanes(write, carried_lanes(below));
  } else {
    write.remove_merge_source();
  }
  // Only now has the write stopped reading `below`, which stays if others still read it.
  below.erase_if_unused();
}

// A true answer uses up one unit, so ask only after all other conditions hold.
bool take_propagation_budget(ShaderUnit& unit) {
  if (unit.counters.move_propagations >= unit.compiler().limits.move_propagation_limit) return false;
  ++unit.counters.move_propagations;
  return true;
}

}  // namespace tessu::compiler
