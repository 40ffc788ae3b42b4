// Rules for compares and kills. A compare yields 1.0 or 0.0; a test yields all ones or 0.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// It is a test of floats, for which the compare of the same kind can stand.
bool has_float_form(const IrInstruction& test);
Opcode float_compare_opcode(CompareKind kind);

// Each of the rest answers whether it applied.

// test(a, b) & bits(1.0)  ->  compare(a, b)
bool fold_and_of_compare(IrInstruction& mask);

// test(a, b) == ~0  ->  test(a, b)
bool fold_compare_with_all_ones(IrInstruction& equal);

// a >= b  ->  a - b >= 0 ? 1 : 0, and likewise for the other kinds
bool lower_compare_to_select(IrInstruction& compare);

// kill(test(a, b) != 0)  ->  kill(a, b), by the kind of the test
bool fold_predicate_of_compare(IrInstruction& kill);

// kill(x + y > 0)  ->  kill(x > -y), and likewise for the other kinds and with the zero first
bool fold_predicate_of_sum(IrInstruction& kill);

}  // namespace tessu::compiler
