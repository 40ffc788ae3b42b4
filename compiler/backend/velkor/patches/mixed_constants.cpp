/*
 * Finds instructions that read both literals and program constants, and moves one kind into fresh
 * temporaries, loaded just before the reader. The moves have a single source and so never mix the
 * two themselves.
 */
#include "compiler/backend/velkor/patches/mixed_constants.h"

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {
namespace {

bool is_literal(const IrOperand& source) { return source.file == RegisterFile::K; }
bool is_program_constant(const IrOperand& source) {
  return is_one_of(source.file, RegisterFile::C, RegisterFile::B, RegisterFile::I);
}

// Each source gets a temporary and a move of its own, even where two sources name the same
// constant.
void read_through_temporary(IrInstruction& reader, int i) {
  ShaderUnit& unit = reader.unit();
  Register& constant = *reader.source(i).value;
  Register& temporary = unit.registers.new_temporary();
  constant.uses.remove(&reader);
  insert_before(reader, new_bound_instruction(unit, Opcode::MOVE, temporary, {constant}));
  redirect_source(reader, i, temporary);
}

}  // namespace

void separate_mixed_constant_reads(ShaderUnit& unit) {
  for_each_instruction(unit, [](IrInstruction& instruction) {
    int literals = 0, constants = 0;
    for (const IrOperand& source : instruction.sources()) {
      literals += is_literal(source);
      constants += is_program_constant(source);
    }
    if (literals == 0 || constants == 0) return;

    // Two literals and one constant move the constant; one literal and two constants move the
    // literal.
    const auto is_in_minority = literals >= constants ? is_program_constant : is_literal;
    for (int i : instruction.source_indices()) {
      if (is_in_minority(instruction.source(i))) read_through_temporary(instruction, i);
    }
  });
}

}  // namespace tessu::compiler
