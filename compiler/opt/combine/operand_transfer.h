// What must hold, and what must be done, when one instruction takes over the operands or the work of another.
// Most values can be read wherever their producer dominates; groups and indexed registers cannot.
#pragma once

#include "compiler/core/ir/shader_unit.h"
#include "compiler/core/rewrite/terms.h"

namespace tessu::compiler {

// An ordinary computation that one source reads and nothing else depends on, so it may be changed to suit that source.
bool is_private_computation(const IrInstruction& instruction);

// The value means at the reader what it means to its present reader. One that follows the loop counter may not.
bool can_read_at(const IrInstruction& reader, const IrInstruction& value, const IrInstruction& present_reader);
// That holds for all the sources of `other`, and none of them only orders it.
bool can_read_sources_of(const IrInstruction& reader, const IrInstruction& other);

// The operand as the reader may hold it: with a group of its own, and with an index that is loaded in its own block.
IrOperand operand_for(IrInstruction& reader, IrOperand operand);

// The heir now does the other's work, and must do it as exactly.
inline void inherit_pin(IrInstruction& heir, const IrInstruction& other) {
  if (other.is_pinned() && !heir.is_pinned()) heir.unit().pin(heir);
}

// What a copy delivers in the lanes that it computes, before its result modifiers.
inline IrOperand moved_value(const IrInstruction& copy) { return term_of(copy, 1); }

// The instruction if it is a copy, or the copy that it reads first if it is a mix; else null.
IrInstruction* copy_behind(IrInstruction& instruction);

// The lanes that a partial write hands on from its merge source; all that it does not write, where that is not
// recorded.
Lanes carried_lanes(const IrInstruction& write);
void carry_lanes(IrInstruction& write, Lanes lanes);
// The write has taken on the lanes of its merge source `below`, which it now passes over.
void merge_over_what_lies_below(IrInstruction& write, IrInstruction& below);

// Counts one propagation of a copy, unless the compiler's limit forbids it.
bool take_propagation_budget(ShaderUnit& unit);

}  // namespace tessu::compiler
