// Turns fetches into words, and tells the host of the inputs and textures that they read.
#pragma once

#include "compiler/backend/velkor/microcode/microcode_buffer.h"

namespace tessu::compiler {
class GpuTarget;
}

namespace tessu::compiler::velkor {

// The instruction whose destination the fetch writes: the first of a group of vertex fetches writes that of its copy.
const IrInstruction& receiver_of(const IrInstruction& fetch);

// The patch that it lists counts its bytes from the first ALU or fetch word, not yet from the start of the program.
void encode_vertex_fetch(MicrocodeBuffer& code, const IrInstruction& fetch, PredicateMode predicate, GpuTarget& target);
void encode_texture_fetch(MicrocodeBuffer& code, const IrInstruction& fetch, PredicateMode predicate);

}  // namespace tessu::compiler::velkor
