// The last pass: encodes the unit, and leaves the program, its constants and its linkage in the compile result.
// Needs the instructions in issue groups, every value in a register, and the literals in theirs.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void emit_program(ShaderUnit& unit);

}  // namespace tessu::compiler
