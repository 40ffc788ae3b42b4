// Arrays, buffers and memory, which are read and written one element at a time, by an instruction that takes the
// element's index. On a target that has no such instructions these end the compile.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

// Those that can be written.
constexpr bool is_memory_type(il::RegisterType type) {
  return is_one_of(type, il::RegisterType::INDEXED_TEMPORARY, il::RegisterType::PERSISTENT, il::RegisterType::GLOBAL);
}

bool is_element(const InputOperand& source);

// Answers the register that receives the value.
IrOperand translate_indexed_source(Translation& translation, const InputOperand& source);
void write_element(Translation& translation, const InputOperand& destination, const IrOperand& value, Lanes lanes);

}  // namespace tessu::compiler
