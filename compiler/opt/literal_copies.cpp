/*
 * Matches each instruction of a pixel shader against two shapes, a move and a multiply by one, and
 * on a match hands its readers to the input declaration. Units of other kinds are left as they
 * are.
 */
#include "compiler/opt/literal_copies.h"

#include "compiler/core/ir/constants.h"
#include "compiler/core/ir/predicates.h"
#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {
namespace {

bool reads_input_unchanged(const IrOperand& source, Lanes lanes) {
  return source.producer && source.producer->is(OpcodeCategory::INPUT_DECL) && !source.has_modifier() &&
         source.swizzle.matches(Swizzle::identity_on(lanes));
}

// Answers the input's declaration, or null when the value may differ from it. A partial write is
// refused because its other channels come from elsewhere, and a constant channel because the input
// does not supply it.
IrInstruction* copied_input(const IrInstruction& instruction) {
  if (!writes_temp_register(instruction) || instruction.has_result_modifier() || instruction.is_partial_write() ||
      writes_constant_channel(instruction)) {
    return nullptr;
  }

  const Lanes lanes = instruction.written_lanes();
  if (instruction.is(OpcodeCategory::COPY)) {
    return reads_input_unchanged(instruction.source(1), lanes) ? instruction.producer(1) : nullptr;
  }
  if (!instruction.is(Opcode::MUL)) return nullptr;

  // Falling back to source 2 is only a guess, so the test is made again below. For 1.0 * in,
  // source 1 fails, the input is 2 and the factor is source 1.
  const int input = reads_input_unchanged(instruction.source(1), lanes) ? 1 : 2;
  const IrOperand& factor = instruction.source(other_source(input));
  const bool is_copy = reads_input_unchanged(instruction.source(input), lanes) &&
                       source_common_constant(factor, lanes) == LiteralKey::of_float(1);
  return is_copy ? instruction.producer(input) : nullptr;
}

}  // namespace

void propagate_literal_copies(ShaderUnit& unit) {
  if (!unit.is_pixel()) return;
  for_each_instruction(unit, [](IrInstruction& instruction) {
    if (IrInstruction* input = copied_input(instruction)) instruction.replace_all_uses_with(*input);
  });
}

}  // namespace tessu::compiler
