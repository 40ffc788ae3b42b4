/*
 * Edits single IR instructions in place: opcodes, source order, swizzles and the sources
 * themselves. The decision to rewrite is mostly the caller's; rewrite_select_opcode tests and
 * changes in one call, while has_level_zero_form must hold before take_level_zero_form runs.
 * Operands that are needed after a swap or a rebuild are copied out first, since those calls
 * replace the sources they were read from.
 */
#include "compiler/core/rewrite/instruction_rewrites.h"

#include <cmath>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/registers/literal_pool.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {
namespace {

bool is_one_or_two(float value) { return std::fabs(value) == 1.0f || std::fabs(value) == 2.0f; }

// With two constants the first moves only if it is 1 or 2 in size and the second is neither: 2 * 5
// becomes 5 * 2, but 1 * 2 stays. A NaN in second place also stays. A swapped pair no longer
// qualifies, so repeated calls do not flip it back.
bool belongs_second(const IrInstruction& instruction) {
  const auto first = source_common_constant(instruction.source(1), source_channels_read(instruction, 1));
  const auto second = source_common_constant(instruction.source(2), source_channels_read(instruction, 2));
  if (first && second)
    return is_one_or_two(first->as_float()) && !is_one_or_two(second->as_float()) && !std::isnan(second->as_float());
  if (first || second) return first.has_value();
  // Neither source reads one common constant here, so the register files decide.
  return operand_regfile_is_constant(instruction, 1) && !operand_regfile_is_constant(instruction, 2);
}

}  // namespace

void reduce_to_move(IrInstruction& instruction, int k) {
  instruction.rebuild(Opcode::MOVE, {source_by_lane(instruction, k)});
}

bool rewrite_select_opcode(IrInstruction& select, int kept) {
  // The move must happen when the select's condition holds, or when it fails:  !(c >= 0)  is  -c > 0.
  struct Form {
    Opcode select, when_holds, when_fails;
    bool negates;
  };
  static constexpr Form FORMS[] = {
      {Opcode::SELECT_EQUAL, Opcode::MOVE_IF_EQUAL, Opcode::MOVE_IF_NOT_EQUAL, false},
      {Opcode::SELECT_GREATER_EQUAL, Opcode::MOVE_IF_GREATER_EQUAL, Opcode::MOVE_IF_GREATER, true},
      {Opcode::SELECT_GREATER, Opcode::MOVE_IF_GREATER, Opcode::MOVE_IF_GREATER_EQUAL, true},
  };

  // Copied before the swap below, after which index `kept` would name the other value.
  const IrOperand old_value = select.source(kept);
  if (!source_is_unmodified(select, kept) || !old_value.swizzle.is_identity()) return false;
  for (const Form& form : FORMS) {
    if (!select.is(form.select)) continue;
    const bool inverted = kept == 2;
    // For c >= 0 ? a : b that keeps a, b must move in when c < 0, so b becomes source 2 and the
    // test becomes -c > 0. With c = -3 that is 3 > 0, and b moves.
    if (inverted) select.swap_sources(2, 3);
    select.set_source(1, select.source(1).negated_if(inverted && form.negates));
    select.change_opcode(inverted ? form.when_fails : form.when_holds);
    select.insert_source(old_value);
    return true;
  }
  return false;
}

bool has_level_zero_form(const IrInstruction& fetch) {
  if (!fetch.info().has(OpcodeInfo::EXPLICIT_LEVEL)) return false;
  const OpcodeInfo& form = fetch.unit().opcode_info(related_fetch_opcode(fetch.opcode()));
  // The change of opcode adds and removes no source, so the counts must agree.
  return form.capability.supported && form.source_count == fetch.source_count();
}

// The shifted forms keep in w whatever comes last, which is now what was in z.
void take_level_zero_form(IrInstruction& fetch) {
  const Swizzle swizzle = fetch.source(1).swizzle;
  const bool shifted = fetch.info().has(OpcodeInfo::SHIFTED_COORDINATE);
  fetch.set_swizzle(1, shifted ? swizzle.with(W, swizzle[Z]).with(Z, SELECT_NONE) : swizzle.with(W, SELECT_NONE));
  fetch.change_opcode(related_fetch_opcode(fetch.opcode()));
}

void drop_unread_sources(IrInstruction& instruction) {
  // Counts down so that a removal does not renumber the sources still to be looked at.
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
    // 1 - 2x is built as (-x * 1 + 0.5) * 2, with the doubling left to the output scale: x = 0.25
    // gives 0.25 * 2 = 0.5.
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
