// Moving an operation to the other unit. The vector unit can do whatever the scalar unit has a twin for. The scalar
// unit has one source field and one negate bit, so it takes two operands only in these forms:
//
//   r.a op r.b        two channels of one register
//   c.a op r.b        a constant and a temporary, for add, subtract and multiply
//   s.a op previous   anything and its own last result, likewise
#pragma once

#include <optional>

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// An instruction's opcode and sources as the other unit wants them.
struct UnitForm {
  static constexpr int MAX_SOURCES = 3;

  static UnitForm of(const IrInstruction& instruction);
  void apply_to(IrInstruction& instruction) const;

  Opcode opcode = Opcode::NONE;
  IrOperand sources[MAX_SOURCES];
};

// `previous` is the scalar operation of the word before, where there is one.

// The scalar unit could compute any one lane of the vector operation.
bool vector_form_switchable(const IrInstruction& instruction, const IrInstruction* previous);
// Nothing when the other unit cannot do the whole of it.
std::optional<UnitForm> form_on_other_unit(const IrInstruction& instruction, const IrInstruction* previous);

}  // namespace tessu::compiler
