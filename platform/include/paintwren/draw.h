// The render library's draws, and the records that tell it where vertices lie.
#pragma once

#include <cstdint>

#include "platform/include/layout.h"

namespace tessu {

struct PwContext;
struct PwVbo;

enum class PwPrimitive : uint32_t {
  POINTS = 0,
  LINES = 1,
  LINE_STRIP = 3,
  TRIANGLES = 4,
  TRIANGLE_STRIP = 5,
  TRIANGLE_FAN = 6,
};

enum class PwElementType : uint32_t { UNSIGNED_BYTE = 1, FLOAT = 4, FIXED = 5 };

// Two bits for each channel, x lowest: the element in memory that it takes.
enum class PwComponentOrder : uint32_t { STRAIGHT = 0xe4, RED_BLUE_EXCHANGED = 0xc6 };

// The attribute of vertex i lies at offset + i * stride. One that lies outside the buffer is neither read nor written.
struct VertexAttributeRecord {
  PwElementType type;
  uint32_t element_size;
  uint32_t component_count;
  uint32_t stride;
  uint32_t normalised;
  PwComponentOrder order;
  uint32_t reserved;
  int32_t offset;
  PwVbo* buffer;
};
TESSU_PIN_OFFSET(VertexAttributeRecord, normalised, 16);
TESSU_PIN_OFFSET(VertexAttributeRecord, offset, 28);
TESSU_PIN_OFFSET(VertexAttributeRecord, buffer, 32);
TESSU_PIN_SIZE(VertexAttributeRecord, 36);

// The slot of an attribute that the vertex program does not read.
constexpr int32_t PW_NO_SLOT = -1;

struct PwIndexSource {
  const void* client_copy;
  PwVbo* buffer;
};

extern "C" {

// Replaces all attachments with copies of these: attributes[i] feeds input slots[i] of the vertex program. Channels
// and inputs that nothing feeds read as (0, 0, 0, 1).
void pw_primitive_attachvbos(PwContext* context, uint32_t count, const VertexAttributeRecord* attributes,
                             const int32_t* slots);

void pw_primitive_drawarrays(PwContext* context, PwPrimitive primitive, uint32_t first_vertex, uint32_t vertex_count);
void pw_primitive_drawelements(PwContext* context, PwPrimitive primitive, bool wide_indices,
                               const PwIndexSource* indices, uint32_t first_index, uint32_t index_count);

// Runs the vertex program alone: its stream write to slot i lands in outputs[i], and is dropped when there is none.
// The processor writes four-byte elements as floats, even where the record says fixed point.
void pw_process_vertices(PwContext* context, uint32_t first_source, uint32_t first_destination, uint32_t vertex_count,
                         uint32_t output_count, const VertexAttributeRecord* outputs);
}

}  // namespace tessu
