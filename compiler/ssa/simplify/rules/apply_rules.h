// Finds the first algebraic rule that fits the instruction, or one of its channels, and carries it out.
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// Answers whether the instruction has changed.
bool apply_rules(Subject& s);

}  // namespace tessu::compiler
