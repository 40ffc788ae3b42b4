// Makes accesses through an address register visible to liveness. Such an access names no value, only the register
// that its index starts from, so that register gets a declaration, which the instructions concerned read as an extra
// source: those that read through the index, and the first that computes something after a write through it.
#pragma once

namespace tessu::compiler {

class ShaderUnit;

void pin_index_registers(ShaderUnit& unit);

}  // namespace tessu::compiler
