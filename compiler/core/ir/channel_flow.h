// Which channels an instruction reads, and which instruction wrote them.
#pragma once

#include "compiler/core/ir/instruction.h"

namespace tessu::compiler {

// The lanes of source k's swizzle that the operation uses in order to produce the given lanes.
// A scalar operation takes its sources from lanes w, x and z; a dot product reads all its lanes for any one result.
Lanes source_channels_read(const IrInstruction& instruction, int k, Lanes written);
inline Lanes source_channels_read(const IrInstruction& instruction, int k) {
  return source_channels_read(instruction, k, instruction.dest.mask.computed_lanes());
}

// The shape of what a fetch samples, which decides the lanes of its coordinate.
TextureDimension fetch_dimension(const IrInstruction& fetch);

// The lane from which a scalar operation takes source k; -1 beyond the third.
constexpr int scalar_source_lane(int k) { return k == 1 ? W : k == 2 ? X : k == 3 ? Z : -1; }

// The lane of source k that feeds a lane of the result, in an operation that does not mix lanes.
inline int source_lane(const IrInstruction& instruction, int k, int lane) {
  return instruction.info().runs_on_scalar_unit() ? scalar_source_lane(k) : lane;
}
// A branch tests one lane of each source.
inline int branch_lane(const IrInstruction& branch, int k) {
  return max(branch.source(k).swizzle.used_lanes().last(), X);
}

// The channels of source k's producer that those lanes select, when only `needed` of the result is wanted.
inline Lanes source_components_read(const IrInstruction& instruction, int k, Lanes needed = ALL_LANES) {
  return instruction.source(k).swizzle.components(
      source_channels_read(instruction, k, instruction.dest.mask.computed_lanes() & needed));
}

inline bool covers_source_reads(const IrInstruction& reader, int k, const IrInstruction& writer) {
  return writer.written_lanes().covers(source_components_read(reader, k));
}

// The first source whose swizzle uses the lane, which is where a mix takes that lane from; -1 when there is none.
int first_source_reading_component(const IrInstruction& instruction, int lane);

// The instruction on the chain of merge sources, starting with this one, that writes the channel; null when none does.
IrInstruction* find_component_writer(IrInstruction& instruction, int channel);

// Those of the wanted channels that have a value: the instruction writes them, or one on its chain of merge sources
// does.
Lanes channels_written_in_chain(const IrInstruction* writer, Lanes wanted);

// Source k's swizzle keeps only the lanes that the operation uses.
void narrow_source_swizzle(IrInstruction& instruction, int k);
// For an operation that works lane by lane: no source selects anything for a lane that is not written.
void clear_unread_source_channels(IrInstruction& instruction);

}  // namespace tessu::compiler
