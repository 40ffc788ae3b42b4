// Reads and writes one attribute of one vertex in a buffer, and never anything outside the buffer.
#pragma once

#include "platform/host/paintwren/microcode/value.h"
#include "platform/include/paintwren/draw.h"

namespace tessu::host::gpu {

// Channels that the attribute lacks, and all channels of a vertex outside the buffer, read as (0, 0, 0, 1).
Float4 read_attribute(const VertexAttributeRecord& attribute, uint32_t vertex);
// Writes the defined lanes.
void write_attribute(const VertexAttributeRecord& attribute, uint32_t vertex, const Value& value);
// No vertex from this one on lies inside the buffer.
uint32_t end_of_vertices(const VertexAttributeRecord& attribute);

}  // namespace tessu::host::gpu
