// The classes of what an instruction reads, and those of its result that follow from them.
#pragma once

#include "compiler/ssa/simplify/subject/subject.h"
#include "compiler/ssa/simplify/subject/value_classes.h"

namespace tessu::compiler {

// What a lane of source k holds before its modifiers, as a float, with all that the branches on the way have told.
SignClass unmodified_sign_class(const Subject& s, int k, int lane);
// What the lane delivers, as the kind of number that the instruction compares.
SignClass source_sign_class(const Subject& s, int k, int lane);
// It compares the bits of its sources as integers.
bool compares_integers(const IrInstruction& instruction);

// Of a lane of the result, after the output scale.
UnitClass unit_class_before_saturate(const Subject& s, int lane);

// Enters the classes of a numbered instruction's values in their records.
void classify_result(const Subject& s);

}  // namespace tessu::compiler
