// Lets sources whose values are known take them the cheapest way. Each answers whether the instruction has changed.
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// An export writes 0 and 1 by its mask, without reading them.
bool fold_exported_constants(Subject& s);

// |x| = x  where x >= 0,   -|x| = x  where x < 0,   |c| = -c  for a negative constant,   -0 = 0
bool drop_needless_modifiers(Subject& s);

// A computed constant is read from a literal that the program has, so that its computation may die.
bool substitute_literals(Subject& s);

}  // namespace tessu::compiler
