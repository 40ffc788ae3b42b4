// Sources that reach their values the long way round, when the short way is known. Both answer whether any changed.
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// c[a0.x + 5]  ->  c[8]   where a0.x is 3. An index beyond the constants reads the first of them.
bool fold_constant_indices(Subject& s);

// memory[i] = v;  ... = memory[i]   reads v, also where several stores have each written some of its channels.
bool forward_stored_values(Subject& s);

}  // namespace tessu::compiler
