#include "compiler/core/rewrite/instruction_rewrites.h"

#include <cmath>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"

namespace tessu::compiler {
namespace {

bool is_one_or_two(float value) { return std::fabs(value) == 1.0f || std::fabs(value) == 2.0f; }

bool belongs_second(const IrInstruction& instruction) {
  const auto first = source_common_constant(instruction.source(1), source_channels_read(instruction, 1));
  const auto second = source_common_constant(instruction.source(2), source_channels_read(instruction, 2));
  if (first && second)
    return is_one_or_two(first->as_float()) && !is_one_or_two(second->as_float()) && !std::isnan(second->as_float());
  if (first || second) return first.has_value();
  return operand_regfile_is_constant(instruction, 1) && !operand_regfile_is_constant(instruction, 2);
}

}  // namespace

void reduce_to_move(IrInstruction& instruction, int k) {
  IrOperand source = instruction.source(k);
  if (instruction.info().runs_on_scalar_unit()) source = source.swizzled(Swizzle::replicate(scalar_source_lane(k)));
  instruction.rebuild(Opcode::MOVE, {source});
}

void drop_unread_sources(IrInstruction& instruction) {
  for (int k = instruction.sources().size(); k >= 1; --k) {
    if (instruction.source(k).swizzle == SWIZZLE_NONE) instruction.remove_source(k);
  }
}

void canonicalise_source_order(IrInstruction& instruction) {
  if (instruction.info().is_commutative() && belongs_second(instruction)) instruction.swap_sources(1, 2);
}

void forward_through_swizzle_producer(IrInstruction& instruction, int k, int lane) {
  const IrOperand reader = instruction.source(k);
  if (!reader.producer || !reader.producer->is(OpcodeCategory::MIX) || !is_channel(reader.swizzle[lane])) return;
  const int supplier = first_source_reading_component(*reader.producer, reader.swizzle[lane]);
  if (supplier > 0) instruction.rebind_source(k, reader.producer->source(supplier).read_through(reader));
}

IrInstruction& clone_if_group(IrInstruction& instruction) {
  return is_group(instruction) ? insert_before(instruction, instruction.clone()) : instruction;
}

void lower_to_add_or_mad(IrInstruction& group) {
  ShaderUnit& unit = group.unit();
  const IrOperand x = group.source(1);
  switch (group.opcode()) {
    case Opcode::GROUP_ONE_MINUS_TWICE:
      group.rebuild(Opcode::MAD, {-x, float_literal(unit, 1.0f), float_literal(unit, 0.5f)});
      ++group.output_scale;
      break;
    case Opcode::GROUP_ONE_MINUS: group.rebuild(Opcode::ADD, {-x, float_literal(unit, 1.0f)}); break;
    case Opcode::GROUP_SUBTRACT: group.rebuild(Opcode::ADD, {x, -group.source(2)}); break;
    default: group.rebuild(Opcode::ADD, {x, group.source(2)}); break;
  }
  group.number_by_id();
}

}  // namespace tessu::compiler
