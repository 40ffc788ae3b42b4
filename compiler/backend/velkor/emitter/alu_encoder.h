// Turns the arithmetic of one issue group into ALU words: one word, but for the few operations that need more.
#pragma once

#include "compiler/backend/emit/partial_writes.h"
#include "compiler/backend/velkor/microcode/microcode_buffer.h"

namespace tessu::compiler::velkor {

void encode_alu_group(MicrocodeBuffer& code, const GroupMembers& members, PredicateMode predicate);

}  // namespace tessu::compiler::velkor
