/*
 * Turns the sources of an instruction into operands that can be compared and combined on their
 * own, and answers questions about them, such as which constant they deliver. Scalar operations
 * are brought into vector form first, so callers need no separate case for them. The operands are
 * new values, and no instruction is changed.
 */
#include "compiler/core/rewrite/terms.h"

#include <cmath>

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"

namespace tessu::compiler {

IrOperand source_by_lane(const IrInstruction& instruction, int k) {
  const IrOperand& source = instruction.source(k);
  return instruction.info().runs_on_scalar_unit() ? source.swizzled(Swizzle::replicate(scalar_source_lane(k))) : source;
}

IrOperand term_of(const IrInstruction& instruction, int k) {
  // A broadcast fills every lane, so for a scalar operation the destination decides which count. A
  // vector operation may read other lanes than it writes, as a dot product does, so there the
  // operand decides.
  const Lanes lanes = instruction.info().runs_on_scalar_unit() ? instruction.dest.mask.computed_lanes()
                                                               : source_channels_read(instruction, k);
  return source_by_lane(instruction, k).swizzled(Swizzle::identity_on(lanes));
}

IrOperand tested_value(const IrInstruction& branch, int k) {
  return branch.source(k).swizzled(Swizzle::replicate(branch_lane(branch, k)));
}

IrOperand supplier_of_lane(const IrOperand& term, int lane) {
  const IrOperand single = term.swizzled(Swizzle::identity_on(Lanes::only(lane)));
  const IrInstruction* const mix = term.producer;
  const int channel = term.swizzle[lane];
  // Reading past a mix with a result modifier would lose that modifier, and a lane that selects 0
  // or 1 has no supplier.
  if (!mix || !mix->is(OpcodeCategory::MIX) || mix->has_result_modifier() || !is_channel(channel)) return single;
  const int supplier = first_source_reading_component(*mix, channel);
  // A channel that the mix does not write is no source's to supply, so the term stays as it was.
  return supplier > 0 && mix->writes_lane(channel) ? mix->source(supplier).read_through(single) : single;
}

bool is_computed_by_producer(const IrOperand& term) {
  return term.producer && term.swizzle != SWIZZLE_NONE && reads_only_channels(term) &&
         term.producer->dest.mask.computed_lanes().covers(term.swizzle.components());
}

std::optional<LiteralKey> constant_of(const IrOperand& term) {
  return reads_only_channels(term) ? source_common_constant(term, ALL_LANES) : std::nullopt;
}

std::optional<float> number_in(const IrOperand& term) {
  const std::optional<LiteralKey> constant = constant_of(term);
  if (!constant || std::isnan(constant->as_float())) return {};
  return constant->as_float();
}

// The operand is built afresh without modifiers: for -x with x = 2 this matches 2, where
// number_in(term) gives -2. The term must have a producer.
bool selects_number(const IrOperand& term, float number) { return number_in({*term.producer, term.swizzle}) == number; }

bool is_ordinary_value(const IrInstruction& instruction) {
  return writes_temp_register(instruction) && !writes_constant_channel(instruction) &&
         !instruction.has_extra_sources() &&
         !instruction.flags.has_any({InstructionFlag::ROOT, InstructionFlag::FIXED_DESTINATION});
}

bool handles_integers(const IrInstruction& instruction) {
  return instruction.info().capability.flags.has_any({Capability::INTEGER_OPERATION, Capability::INTEGER_RESULT});
}

}  // namespace tessu::compiler
