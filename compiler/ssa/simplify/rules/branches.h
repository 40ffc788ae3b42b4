// Decides a branch whose outcome follows from what it compares, and otherwise learns from it.
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"

namespace tessu::compiler {

// A decided branch loses its other arm through ValueNumbering::takes_then_arm, or else comes to compare literals.
// Answers whether the instruction has changed.
bool simplify_branch(Subject& s);

}  // namespace tessu::compiler
