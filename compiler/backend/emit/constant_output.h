// Tells the host which constant registers the program reads, and what it must load into those whose values the program
// or the compiler gives. Ends the compile with OUT_OF_CONSTANT_REGISTERS when a table of the result has no room left.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void record_constant_definitions(const ShaderUnit& unit);

}  // namespace tessu::compiler
