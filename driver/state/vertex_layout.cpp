/*
 * Checks vertex formats, and finds where a texture set lies by adding up the sizes of what comes
 * before it.
 */
#include "driver/state/vertex_layout.h"

namespace tessu {

bool validate_vertex_format(VertexFormat format) {
  if (format.position() > PositionKind::TRANSFORMED_FLOAT || format.normal() > NormalKind::FIXED) return false;
  if (format.set_count() > VertexFormat::MAX_SETS || format.has_reserved_bits()) return false;
  for (uint32_t set = 0; set < format.set_count(); ++set) {
    if (coordinate_count(format, set) == 0 || format.set_format(set) > CoordinateFormat::FIXED) return false;
  }
  return true;
}

uint32_t coordinate_count(VertexFormat format, uint32_t set) {
  if (set >= format.set_count()) return 0;
  switch (format.count_code(set)) {
    case CoordinateCountCode::ONE: return 1;
    case CoordinateCountCode::TWO: return 2;
    case CoordinateCountCode::THREE: return 3;
  }
  // Any other code counts as 0 coordinates, which is how validate_vertex_format comes to reject
  // it.
  return 0;
}

uint32_t texture_set_offset(VertexFormat format, uint32_t set) {
  uint32_t offset = specular_offset(format) + (format.has_specular() ? VERTEX_WORD_SIZE : 0);
  // A position of three words and a diffuse colour take 16 bytes, so after a set 0 of two
  // coordinates, set 1 starts at 24.
  for (uint32_t before = 0; before < set; ++before) offset += coordinate_count(format, before) * VERTEX_WORD_SIZE;
  return offset;
}

}  // namespace tessu
