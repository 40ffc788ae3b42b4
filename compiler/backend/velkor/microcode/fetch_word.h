// A fetch word reads a vertex input or samples a texture, and hands each lane of its destination a channel of the
// data, 0.0, 1.0 or nothing.
#pragma once

#include <optional>

#include "compiler/backend/velkor/microcode/machine_word.h"
#include "compiler/core/ir/instruction.h"
#include "compiler/include/render_state_record.h"

namespace tessu::compiler::velkor {

struct FetchOperation {
  Opcode opcode = Opcode::SAMPLE;
  int source = 0;
  Swizzle swizzle;
  bool relative_source = false;  // These two: indexed by the loop.
  bool relative_dest = false;
  int dest = 0;
  WriteMask mask = Lanes();
};

// Both answer nothing when no word can say it.
std::optional<AluFetchWord> encode_vertex_fetch_word(const FetchOperation& operation, const FetchAttributes& attributes,
                                                     const VertexElementDescription& element, PredicateMode predicate);
std::optional<AluFetchWord> encode_texture_fetch_word(const FetchOperation& operation,
                                                      const FetchAttributes& attributes, PredicateMode predicate);

}  // namespace tessu::compiler::velkor
