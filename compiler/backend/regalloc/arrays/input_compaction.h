// Frees the registers of a program whose inputs nearly fill the register file: the inputs are copied into an array at
// the start, and read back from it in each block that needs them.
//
// Only a target that spills does this. Needs SSA form, with the inputs in their hardware registers. Ends the compile
// with REGISTER_TAKEN when the inputs alone exceed the register file.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void compact_input_registers(ShaderUnit& unit);

}  // namespace tessu::compiler
