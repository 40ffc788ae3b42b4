// The operations of the intermediate representation. Their table is opcodes.def.
#pragma once

#include <cstdint>

namespace tessu::compiler {

enum class Opcode : uint16_t {
  NONE = 0,
#define OPCODE(name, number, ...) name = (number),
#include "compiler/core/opcodes/opcodes.def"
  COUNT
};

}  // namespace tessu::compiler
