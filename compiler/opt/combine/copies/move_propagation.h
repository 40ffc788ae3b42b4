// Lets the reader of a copy read what was copied, so that the copy may go:
//
//   t = -a.yzxw;  r = |t.xxyy| + b  ->  r = |a.yyzz| + b
#pragma once

namespace tessu::compiler {

class IrInstruction;

// Where that source reads a copy, itself or as the first source of a mix. Answers whether it no longer does.
// Each success counts against the compiler's move_propagation_limit.
bool propagate_move_source(IrInstruction& user, int source);

// Where that source's producer is a copy: folds it into its own producer, or failing that propagates it.
void clean_copy_source(IrInstruction& user, int source);

}  // namespace tessu::compiler
