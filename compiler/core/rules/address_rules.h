// Rules for the operands that say where to read or write: the index of an array and the coordinate of a fetch.
#pragma once

namespace tessu::compiler {

class IrInstruction;

// a[i + n]  ->  a[i] with an offset of n, where neither can be negative. Answers whether it applied.
bool split_index_offset(IrInstruction& access);

// An index must arrive in lane x. Where it gets there through copies, and perhaps the add of a literal, what computes
// it uses lane x from the start and the copies are bypassed.
void rewrite_index_operand(IrInstruction& access);

// A fetch from level 0 becomes the form that needs no level, where the target has one.
void drop_zero_fetch_component(IrInstruction& fetch);

}  // namespace tessu::compiler
