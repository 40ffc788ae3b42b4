// From the registers that tokens name to those of the representation.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

// The register, not yet bound. Ends the compile when the stage has no such register or no program may name it.
IrOperand named_register(const Translation& translation, il::RegisterType type, int number);
inline IrOperand named_register(const Translation& translation, const IndexPart& part) {
  return named_register(translation, part.type, part.number);
}
// The same for an array, a buffer or memory, whose number may be wider than the token's.
IrOperand named_array(const Translation& translation, const IndexPart& part);

// The same, made if this is the first mention of it.
Register& declared_register(Translation& translation, const IndexPart& part);

// The operand under all of the modifier that costs no instruction: the selectors, which must be channels, the absolute
// value, and a negation of all four lanes.
IrOperand translate_source_swizzle(const IrOperand& operand, const il::SourceModifier& modifier);

// The integer in the index register of the part, which must have one, plus the part's offset; times 2^shift.
IrOperand add_index_offset(Translation& translation, const IndexPart& part, int shift = 0);
// The same, or for a part without an index register the literal that it comes to.
IrOperand element_index(Translation& translation, const IndexPart& part, int shift = 0);

// A register of its own in an indexed file, for which index 0 stands for register `base`.
Register& new_indexed_register(ShaderUnit& unit, RegisterFile file, int base);
// A register of the file that moves with the index of the innermost loop.
Register& loop_relative_register(Translation& translation, RegisterFile file, int base);
// A register of file TBI that moves with an integer index.
Register& index_relative_register(Translation& translation, const IrOperand& index, int base);

}  // namespace tessu::compiler
