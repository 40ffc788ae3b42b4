// Makes sources read as few channels as will do, and always the same ones, so that the others may die.
// Each answers whether the instruction has changed.
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// A kill stops testing the constants that are not negative, and all negative ones but the first.
bool drop_decided_kill_lanes(Subject& s);

// v.xyzw  ->  v.xxzz   where v.x is v.y and v.z is v.w
bool canonicalise_source_swizzles(Subject& s);

// r.xy = v.yx  ->  r.xy = v.xy   where v.x is v.y, for a copy without a swizzle may go altogether
bool straighten_move_swizzle(Subject& s);

// A fetch whose level of detail is zero takes the form that has none.
bool fold_zero_channel_variant(Subject& s);

}  // namespace tessu::compiler
