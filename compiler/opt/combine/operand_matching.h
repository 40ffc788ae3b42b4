// Tells whether operands are the same value, or a given constant, for the rules that look for patterns.
#pragma once

#include <optional>

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// All that the operation reads through that source is this one constant, after the source's modifiers.
// The sign of a float zero does not matter, and any kind of literal whose bits are clear is the integer 0.
bool source_is_float_literal(const IrInstruction& instruction, int source, float value);
bool source_is_int_literal(const IrInstruction& instruction, int source, int32_t value);

// One instruction, or two groups of one opcode over the same operands. Other instructions are equal only to themselves.
bool instructions_equal(const IrInstruction& p, const IrInstruction& q);

// A group takes on the lanes of an equal one as well. Any other instruction stays as it is.
void merge_instruction_channels(IrInstruction& p, const IrInstruction& q);

// What sources 1 and 2 of one instruction must select to read the channels of two.
struct MergedSources {
  Swizzle first;
  Swizzle second;
  bool same_order;
};

// Where p and q read the same two values, in either order, and the target accepts the swizzles that line their channels
// up from lane x on:  a.x * b.z  and  b.w * a.y  ->  a.xy, b.zw.  The swizzles are for p's sources.
// On success a source that reached the shared value through a partial write reads it directly.
std::optional<MergedSources> match_commutative_sources(IrInstruction& p, IrInstruction& q);

}  // namespace tessu::compiler
