// The sources that need address arithmetic or a gather before they can be read: elements of arrays and buffers, inputs
// that are chosen by an index, and the inputs of the vertices of a primitive or a patch.
#pragma once

#include "compiler/frontend/context/translation.h"
#include "compiler/frontend/reader/input_instruction.h"

namespace tessu::compiler {

// The register that receives the value; nothing for a source that names its register outright.
std::optional<IrOperand> translate_special_source(Translation& translation, const InputOperand& source);

IrOperand translate_indexed_source(Translation& translation, const InputOperand& source);

// Arrays, persistent and global memory: what is read and written by element.
constexpr bool is_memory_type(il::RegisterType type) {
  return is_one_of(type, il::RegisterType::INDEXED_TEMPORARY, il::RegisterType::PERSISTENT, il::RegisterType::GLOBAL);
}

// Emits an access whose source `index_source` is the element of a register of that type, which the part selects.
// Ends the compile on a target that has no such accesses.
void place_indexed_access(Translation& translation, IrInstruction& access, int index_source, il::RegisterType type,
                          const IndexPart& element);

}  // namespace tessu::compiler
