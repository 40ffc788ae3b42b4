// Where the attributes of a vertex lie. Sizes and offsets are in bytes, and mean something only for a valid format.
#pragma once

#include <cstdint>

#include "platform/include/d3dm/vertex_format.h"

namespace tessu {

// The size of a float, of a 16.16 number and of a packed colour.
constexpr uint32_t VERTEX_WORD_SIZE = 4;
constexpr uint32_t NORMAL_COMPONENTS = 3;

bool validate_vertex_format(VertexFormat format);

// 0 for a set that the format lacks.
uint32_t coordinate_count(VertexFormat format, uint32_t set);

constexpr uint32_t position_components(VertexFormat format) { return format.is_pretransformed() ? 4 : 3; }

constexpr uint32_t normal_offset(VertexFormat format) { return position_components(format) * VERTEX_WORD_SIZE; }

constexpr uint32_t diffuse_offset(VertexFormat format) {
  return normal_offset(format) + (format.has_normal() ? NORMAL_COMPONENTS * VERTEX_WORD_SIZE : 0);
}

constexpr uint32_t specular_offset(VertexFormat format) {
  return diffuse_offset(format) + (format.has_diffuse() ? VERTEX_WORD_SIZE : 0);
}

// The offset of the first set that the format lacks is the end of the vertex.
uint32_t texture_set_offset(VertexFormat format, uint32_t set);

inline uint32_t vertex_stride(VertexFormat format) { return texture_set_offset(format, format.set_count()); }

// 0 for an invalid format.
inline uint32_t vertex_size(VertexFormat format) { return validate_vertex_format(format) ? vertex_stride(format) : 0; }

}  // namespace tessu
