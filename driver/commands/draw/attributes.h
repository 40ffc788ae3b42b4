// Describes the vertices of a buffer to the render library, one record for each attribute.
#pragma once

#include <cstdint>

#include "driver/state/pipeline_state.h"
#include "driver/state/vertex_inputs.h"
#include "platform/include/paintwren/draw.h"

namespace tessu {

struct AttributeList {
  static constexpr uint32_t CAPACITY = 16;

  VertexAttributeRecord records[CAPACITY];
  int32_t slots[CAPACITY];
  uint32_t count = 0;
};

// What a vertex program reads: position, normal and colours, and each set that it has a register for. What the vertex
// lacks gets no record. Index 0 stands for the base vertex, whose offset in bytes must fit an int32_t.
AttributeList build_vertex_attributes(const PipelineState& state, const VertexInputs& inputs, PwVbo* stream,
                                      int32_t base_vertex);

// What processed vertices are written to, by slot: position, colours, and then each coordinate on its own.
AttributeList build_output_attributes(VertexFormat format, PwVbo* destination);

}  // namespace tessu
