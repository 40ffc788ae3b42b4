/*
 * Works out how an operation would be written for the other unit, without touching the instruction
 * until a form is applied. Going to the scalar unit, the sources must each come down to one
 * channel, and then the operand pair is tried as one register, as constant and temporary, and last
 * as a read of the previous scalar result. Going to the vector unit needs no such search, only new
 * swizzles and a sign. An empty result means that the operation has to stay where it is.
 */
#include "compiler/backend/velkor/issue/unit_switching.h"

#include "compiler/core/ir/channel_flow.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"

namespace tessu::compiler {
namespace {

// A scalar kill compares with zero where its twin compares two sources, so not every twin will do.
bool has_twin(const IrInstruction& instruction) {
  const Opcode twin = instruction.info().capability.counterpart;
  return twin != Opcode::NONE && is_alu_operation(instruction) &&
         instruction.unit().opcode_info(twin).source_count == instruction.sources().size();
}

bool reads_temporary(const IrOperand& operand) { return operand.producer && writes_temp_register(*operand.producer); }

bool reads_constant(const IrOperand& operand) {
  return operand.producer && regfile_is_constant(operand.producer->dest.file);
}

// The producers may differ if both write fixed temporaries with the same number. Two channels of
// one constant count as well.
bool read_one_register(const IrOperand& a, const IrOperand& b) {
  const auto is_fixed = [](const IrOperand& operand) {
    return operand.producer && writes_fixed_temporary(*operand.producer);
  };
  return a.producer == b.producer || (is_fixed(a) && is_fixed(b) && a.producer->dest.number == b.producer->dest.number);
}

// Every channel read must have been written by `previous` itself, because the lanes that a partial
// write keeps are not part of its result.
bool reads_result_of(const IrOperand& operand, const IrInstruction* previous) {
  return previous && operand.producer == previous && !operand.absolute &&
         previous->written_lanes().covers(operand.swizzle.components());
}

// One bit negates both operands: a + -b becomes a - b, and a product has no such way out.
std::optional<UnitForm> with_shared_sign(const IrInstruction& instruction, const IrOperand& a, const IrOperand& b) {
  if (a.negate == b.negate) return UnitForm{instruction.info().capability.counterpart, {a, b}};
  // Negating b again gives both operands the sign of a: -r.x + r.y becomes -r.x - -r.y, and the
  // shared bit is set.
  if (instruction.is(Opcode::ADD)) return UnitForm{Opcode::SCALAR_SUBTRACT, {a, -b}};
  return {};
}

// The previous result has no sign of its own.
UnitForm with_previous(const IrInstruction& instruction, const IrOperand& a, const IrOperand& previous) {
  // The sign goes elsewhere: a * -p becomes -a * p, and a + -p becomes a - p.
  const IrOperand plain = previous.negated_if(previous.negate);
  if (instruction.is(Opcode::MUL)) return {Opcode::MUL_PREVIOUS, {a.negated_if(previous.negate), plain}};
  return {previous.negate ? Opcode::SUBTRACT_PREVIOUS : Opcode::ADD_PREVIOUS, {a, plain}};
}

// The operands in the scalar unit's order, still with their vector swizzles.
std::optional<UnitForm> scalar_operands(const IrInstruction& instruction, const IrInstruction* previous) {
  const IrOperand& a = instruction.source(1);
  const IrOperand& b = instruction.source(2);
  if (instruction.source_count() < 2) return UnitForm{instruction.info().capability.counterpart, {a}};
  if (instruction.source_count() > 2) return {};

  if (read_one_register(a, b) && a.absolute == b.absolute) {
    // A failure here is not final: r.x * -r.y has no shared sign, but may still fit below if one
    // operand is the previous result.
    if (const auto form = with_shared_sign(instruction, a, b)) return form;
  }
  if (!instruction.is(Opcode::ADD, Opcode::MUL)) return {};

  // Sums and products commute, so the constant can go first, where the packer wants it. r.x - c.y
  // comes out as -c.y - -r.x. Two constants of different registers fail the test for a temporary.
  const IrOperand& first = reads_constant(b) ? b : a;
  const IrOperand& second = reads_constant(b) ? a : b;
  if (reads_constant(first) && reads_temporary(second) && !first.absolute && !second.absolute) {
    if (const auto form = with_shared_sign(instruction, first, second)) return form;
  }
  if (reads_result_of(b, previous)) return with_previous(instruction, a, b);
  if (reads_result_of(a, previous)) return with_previous(instruction, b, a);
  return {};
}

// Vector to scalar: each source must feed all the written lanes from one channel.
std::optional<UnitForm> rewrite_opcode_with_swizzles(const IrInstruction& instruction, const IrInstruction* previous) {
  const Lanes computed = instruction.dest.mask.computed_lanes();
  const auto single_channel = [&](const IrOperand& operand) {
    return operand.swizzle.restricted_to(computed).replicated_selector();
  };
  // Writing xy, a source r.zzxy reads only z and passes, while r.xyzw would need two channels and
  // does not.
  if (!all_of(instruction.sources(), [&](const IrOperand& operand) { return is_channel(single_channel(operand)); })) {
    return {};
  }

  std::optional<UnitForm> form = scalar_operands(instruction, previous);
  if (!form) return {};
  // The form may have swapped the operands, so the channel is taken from the form's own source and
  // not from the instruction's source at that position.
  for (int i = 0; i < instruction.source_count(); ++i) {
    form->sources[i].swizzle = Swizzle::replicate(single_channel(form->sources[i]));
  }
  return form;
}

// Scalar to vector: every lane reads the channel that the scalar unit took.
UnitForm rewrite_opcode_remap_swizzles(const IrInstruction& instruction) {
  UnitForm form = UnitForm::of(instruction);
  form.opcode = instruction.info().capability.counterpart;
  for (int i : instruction.source_indices()) {
    Swizzle& swizzle = form.sources[i - 1].swizzle;
    swizzle = Swizzle::replicate(swizzle.filled_with_first()[scalar_source_lane(i)]);
  }
  // Undoes the sign that the scalar forms took out of the second operand, for the vector unit
  // adds: a - b becomes a + -b.
  if (instruction.is(Opcode::SCALAR_SUBTRACT, Opcode::SUBTRACT_PREVIOUS)) form.sources[1] = -form.sources[1];
  return form;
}

}  // namespace

// Sources are numbered from 1 in the instruction and from 0 in the form, which has room for three.
UnitForm UnitForm::of(const IrInstruction& instruction) {
  UnitForm form{instruction.opcode(), {}};
  for (int i : instruction.source_indices()) form.sources[i - 1] = instruction.source(i);
  return form;
}

// The new opcode must take as many sources as the old one, which has_twin checks before
// form_on_other_unit builds a form.
void UnitForm::apply_to(IrInstruction& instruction) const {
  instruction.change_opcode(opcode);
  for (int i : instruction.source_indices()) instruction.set_source(i, sources[i - 1]);
}

// The swizzles go unchecked, since a single lane reads just one channel of each source.
bool vector_form_switchable(const IrInstruction& instruction, const IrInstruction* previous) {
  return instruction.info().runs_on_vector_unit() && has_twin(instruction) && scalar_operands(instruction, previous);
}

std::optional<UnitForm> form_on_other_unit(const IrInstruction& instruction, const IrInstruction* previous) {
  if (!has_twin(instruction)) return {};
  if (instruction.info().runs_on_scalar_unit()) return rewrite_opcode_remap_swizzles(instruction);
  if (instruction.info().runs_on_vector_unit()) return rewrite_opcode_with_swizzles(instruction, previous);
  return {};
}

}  // namespace tessu::compiler
