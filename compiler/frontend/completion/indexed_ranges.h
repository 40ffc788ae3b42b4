// An index can only pick among registers that lie side by side, so the ranges that the program indexes get their
// physical registers now, before anything else does. From the lowest register up:
//
//   vertex:  outputs, arrays, inputs        pixel:  inputs, arrays
//
// A write through an output index may hit any output of the range, and is followed by a copy to each that says so.
// Ends the compile with OUT_OF_REGISTERS when a range does not fit, and with MISSING_DECLARATION when the program
// indexes registers whose range it never declares.
#pragma once

#include "compiler/core/ir/shader_unit.h"
#include "compiler/frontend/context/translation_record.h"

namespace tessu::compiler {

void place_indexed_ranges(ShaderUnit& unit, const TranslationRecord& record);

}  // namespace tessu::compiler
