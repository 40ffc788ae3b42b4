/*
 * Lays moves from existing literals over the channels that value numbering knows to be constant,
 * unless a literal or a plain move of one already writes them. With nothing to move, the value
 * itself comes back.
 */
#include "compiler/ssa/renaming/loop_constants.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {
namespace {

bool comes_from_literal(IrInstruction& value, int channel) {
  const IrInstruction* const writer = find_component_writer(value, channel);
  if (!writer) return false;
  return is_literal_definition(writer->is(Opcode::MOVE) && !writer->has_result_modifier() ? *writer->producer(1)
                                                                                          : *writer);
}

// A footer is kept free of code where the body can take it.
Block& place_for_moves(Block& from, const IrInstruction& value) {
  // A value written in the footer has its moves there too, since in the body they would come
  // before it.
  const bool body_falls_in = from.is_loop_footer() && from.predecessors.size() == 1 && from.predecessor()->is_simple();
  return body_falls_in && value.block() != &from ? *from.predecessor() : from;
}

}  // namespace

IrInstruction& with_constants_spelt_out(ValueNumbering& numbering, IrInstruction& value, Block& from) {
  if (!writes_temp_register(value)) return value;

  IrInstruction* result = &value;
  for (int channel : ALL_LANES) {
    const ValueNumber number = numbering.state_of(value).result[channel];
    if (!is_constant_number(number) || comes_from_literal(value, channel)) continue;
    const ConstantRecord& constant = numbering.tables.constant_of_number(number);
    if (!constant.location_holds_it()) continue;

    const IrOperand literal(*constant.location, SWIZZLE_NONE.with(channel, constant.channel));
    IrInstruction& move = numbering.unit.new_instruction(Opcode::MOVE, Lanes::only(channel), {literal});
    // The moves form a chain. With x and z constant, the first writes x over the value and the
    // second writes z over the first, so y and w still come from the value.
    move.set_merge_source(*result);
    move.number_by_id();
    result = &place_for_moves(from, value).append(move);
  }
  return *result;
}

}  // namespace tessu::compiler
