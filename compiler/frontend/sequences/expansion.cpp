/*
 * Translates the sources of an input instruction on construction, lends the sequence the means to
 * compute and write, and completes the destination in finish(), which therefore comes after the
 * sequence's last write. Opcodes given to compute, scalar and write pass through form_of, while
 * instructions made directly with code do not.
 */
#include "compiler/frontend/sequences/expansion.h"

#include "compiler/frontend/operands/source_operands.h"

namespace tessu::compiler {

Opcode strict_form(Opcode opcode) {
  switch (opcode) {
    case Opcode::MUL: return Opcode::MUL_IEEE;
    case Opcode::MAD: return Opcode::MAD_IEEE;
    case Opcode::MAX: return Opcode::MAX_IEEE;
    case Opcode::MIN: return Opcode::MIN_IEEE;
    case Opcode::DOT3: return Opcode::DOT3_IEEE;
    case Opcode::DOT4: return Opcode::DOT4_IEEE;
    default: return opcode;
  }
}

Expansion::Expansion(Translation& translation, const InputInstruction& input)
    : translation(translation), unit(translation.unit), code(translation.code), input(input), control(input.control) {
  // For rows_of_operand the destination, if there is one, is operand 0 and the sources follow it.
  // Without a destination no writer is made, and result() must not be called.
  const int destinations = input.shape.destinations;
  for (int row = 0; row < destinations * il::rows_of_operand(input.opcode, 0); ++row) {
    results_[row].emplace(translation, input.destination.row(row));
  }
  if (input.opcode == il::Opcode::SAMPLE && translation.target.traits.sampler_divides) {
    sources_[0][0] = translate_coordinate(input.sources[0]);
    return;
  }
  for (int i = 0; i < input.shape.sources; ++i) {
    for (int row = 0; row < il::rows_of_operand(input.opcode, destinations + i); ++row) {
      sources_[i][row] = translate_source_operand(translation, input.sources[i].source_row(row));
    }
  }
}

// The sampler divides last, so it can take over only a division that no other modifier follows.
IrOperand Expansion::translate_coordinate(InputOperand coordinate) {
  il::SourceModifier modifier = coordinate.source_modifier();
  const il::Divisor divisor = modifier.divisor;
  sampler_divides = is_one_of(divisor, il::Divisor::Z, il::Divisor::W) && !modifier.absolute && !modifier.saturate &&
                    !any_of(modifier.negate, [](bool negate) { return negate; });
  if (!sampler_divides) return translate_source_operand(translation, coordinate);

  // The divisor is taken out so that no division is emitted here, and its lane moves to w: with a
  // divisor of z, the fetch finds lane z there.
  modifier.divisor = il::Divisor::NONE;
  coordinate.modifier = modifier.encode();
  return translate_source_operand(translation, coordinate).swizzled(Swizzle().with(W, number_of(divisor)));
}

void Expansion::finish() {
  for (std::optional<ResultWriter>& writer : results_) {
    if (writer) writer->finish();
  }
}

// Both conditions must hold: a control field of 0 keeps the ordinary form even in strict mode.
Opcode Expansion::form_of(Opcode opcode) const {
  return control != 0 && unit.compiler().target_strict_mode() ? strict_form(opcode) : opcode;
}

void Expansion::write(Opcode opcode, Terms sources, Lanes lanes) {
  IrInstruction& instruction = code.make(form_of(opcode), {}, sources);
  // On such a target one scalar instruction cannot fill several lanes, so its value is written
  // once and then spread.
  if (instruction.info().runs_on_scalar_unit() && translation.target.has(TargetFlag::SCALAR_UNIT_WRITES_ONE_LANE)) {
    result().write_and_spread(instruction, lanes);
  } else {
    result().write(instruction, lanes);
  }
}

void Expansion::write_fetched(IrInstruction& fetch) {
  if (result().takes_raw_result()) return result().write(fetch);
  write(Opcode::MOVE, {code.result_of(fetch)});
}

}  // namespace tessu::compiler
