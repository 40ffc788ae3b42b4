// Works out, backwards from the roots, which channels of each value are read.
//
// A value is a chain of partial writes. A reader is served by the newest link that writes any channel it wants, and
// that link must hand on the other channels from the links below it:
//
//   live(i)   = wanted(i) & written(i)
//   passed(i) = wanted(i) - written(i),  which i in turn wants of its merge source
//
// A phi cannot hand anything on, so the parts of a split phi that are wanted together are made one phi again.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// Its channels are followed one by one. Any other instruction is needed whole or not at all.
bool is_narrowable_writer(const IrInstruction& instruction);

// The sources that the instruction reads for itself. A merge source is among them when it cannot be narrowed.
inline auto read_source_indices(const IrInstruction& instruction) {
  const bool merges = instruction.is_partial_write() && is_narrowable_writer(instruction);
  return from_to(1, instruction.total_sources() - merges);
}

// The channels of its producer that source k needs for the instruction's live lanes.
Lanes live_source_components(const IrInstruction& instruction, int k);

// The newest link of the chain that writes any of the channels; the oldest link when none does.
IrInstruction& supplier_of(IrInstruction& value, Lanes channels);

// Sets every instruction's live lanes, and answers its passed lanes by id.
Vector<Lanes> compute_channel_liveness(ShaderUnit& unit);

}  // namespace tessu::compiler
