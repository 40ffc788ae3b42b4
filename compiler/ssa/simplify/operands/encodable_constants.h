// On a target whose operands can name a few constants lane by lane, such lanes stop being read from registers:
//
//   t = (a, b, 1, 0);  r = t + u      ->  r = mix(t.xy__, 1, 0) + u
//   r.w = 1;  r.xyz = t * u           ->  r = mix(t.xyz_, 1) * mix(u.xyz_, 1)
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// Answers whether the instruction has changed.
bool substitute_encodable_constants(Subject& s);

}  // namespace tessu::compiler
