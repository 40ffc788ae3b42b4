// Measures the chains that one associative operation forms:  ((a + b) + c) + d  has three links.
// A chain runs from its root through the first-evaluated source of each link; the other source is a side operand.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

inline int first_evaluated_source(const IrInstruction& link) {
  return link.has(InstructionFlag::SECOND_SOURCE_DEEPER) ? 2 : 1;
}

inline void mark_second_source_deeper(IrInstruction& link) { link.flags.set(InstructionFlag::SECOND_SOURCE_DEEPER); }
inline void clear_second_source_deeper(IrInstruction& link) { link.flags.clear(InstructionFlag::SECOND_SOURCE_DEEPER); }

// Which of the reader's two sources a link is.
inline int source_reading(const IrInstruction& reader, const IrInstruction& link) {
  return reader.producer(1) == &link ? 1 : 2;
}

// The reader alone sees the result of that source's producer, and sees it as it was computed.
bool is_chain_link(const IrInstruction& reader, int source);

struct Chain {
  int length;  // the root counts
  IrInstruction* deepest;
};

// The longest chain of the root's opcode within its block, taking source 1 where two are as long.
// Afterwards the first-evaluated sources lead from the root to the deepest link, whose own is source 1.
Chain chain_depth(IrInstruction& root);
// The same over integer adds and subtracts. It never enters what is subtracted.
Chain mixed_chain_depth(IrInstruction& root);

}  // namespace tessu::compiler
