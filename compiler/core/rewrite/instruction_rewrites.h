// Small rewrites of one instruction that several passes share. None of them changes what it computes.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// The instruction becomes a move of its source k, under the same result modifiers.
void reduce_to_move(IrInstruction& instruction, int k);

// A select of floats becomes a conditional move that leaves its destination alone where the select would take source
// `kept`, 2 or 3. That value follows as an extra source. Answers false when the move could not do the same.
bool rewrite_select_opcode(IrInstruction& select, int kept);

// A fetch with an explicit level has a form for level 0, and the target has that form; and changing to it.
bool has_level_zero_form(const IrInstruction& fetch);
void take_level_zero_form(IrInstruction& fetch);

// Removes the sources whose swizzles select nothing.
void drop_unread_sources(IrInstruction& instruction);

// Of two sources that commute, a constant goes second; of two constants, 1 or 2 does, of either sign.
void canonicalise_source_order(IrInstruction& instruction);

// Where the instruction reads one lane of source k and a mix produces it, it reads what the mix reads instead.
void forward_through_swizzle_producer(IrInstruction& instruction, int k, int lane);

// A group has one reader. For another reader this answers a twin of a group, placed before it; else the instruction.
IrInstruction& clone_if_group(IrInstruction& instruction);

// A group becomes the ordinary instruction that it stands for.
void lower_to_add_or_mad(IrInstruction& group);

}  // namespace tessu::compiler
