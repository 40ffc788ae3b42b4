// The numbers by which the vector, scalar and fetch units know their operations.
#pragma once

#include <optional>

#include "compiler/core/opcodes/opcode.h"

namespace tessu::compiler::velkor {

// None for an operation that the hardware lacks; moves and exports are among those, and are encoded as maxima.
std::optional<uint32_t> hardware_opcode(Opcode opcode);

// The scalar form that takes a constant and the given temporary, whose lowest bit it carries.
std::optional<Opcode> constant_operand_opcode(Opcode opcode, int temporary);

}  // namespace tessu::compiler::velkor
