// Reads that keep within the bounds of a resource, which they learn from the resource itself or from its descriptor.
// They serve targets whose fetch unit does not check; no opcode that the Velkor target translates needs them.
#pragma once

#include "compiler/core/registers/code_builder.h"

namespace tessu::compiler {

// The value register becomes 0 when the slice that the index names is not one of the array resource's.
void zero_if_index_out_of_range(CodeBuilder& code, const IrOperand& value, const IrOperand& index, int resource);

// The entry of a window of driver state that lane x of the source numbers.
IrOperand append_window_read(CodeBuilder& code, const Term& entry, int state, Swizzle select);

// Lane y of the level register takes the sampler's bias, less the resource's first level. Lane x is that, held to the
// sampler's bounds and to the resource's last level.
void window_lod_clamp(CodeBuilder& code, const IrOperand& level, int sampler, int resource);

// The element of a buffer whose size and base lie in a descriptor. The descriptor is numbered by an operand, by the
// target, or else like the resource.
enum class DescriptorNumber : uint8_t { OF_RESOURCE, FROM_TARGET };
IrOperand read_through_descriptor(CodeBuilder& code, const IrOperand& index, int resource, DescriptorNumber numbering,
                                  const IrOperand* descriptor = nullptr);

}  // namespace tessu::compiler
