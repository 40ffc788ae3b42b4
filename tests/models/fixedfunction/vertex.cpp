/*
 * Flattens vertices into the 32-bit words of a vertex buffer, one vertex after another without
 * padding. The format decides which attributes are written and whether their numbers are 16.16 or
 * float.
 */
#include "tests/models/fixedfunction/vertex.h"

#include <cmath>

#include "compiler/include/bits.h"
#include "driver/state/fixed_point.h"
#include "driver/state/vertex_layout.h"

namespace tessu::test {
namespace {

void append_numbers(std::vector<uint32_t>& words, const Vector4& value, uint32_t count, bool fixed) {
  for (uint32_t c = 0; c < count; ++c) words.push_back(fixed ? float_to_fixed(value[c]) : bits_of(value[c]));
}

// Packs as ARGB: (1, 0.5, 0, 1) gives 0xffff8000. Channels must lie within 0..1, or they spill
// into neighbouring bytes.
uint32_t pack_colour(const Vector4& colour) {
  const auto byte = [&](int c) { return static_cast<uint32_t>(std::lround(colour[c] * 255)); };
  return byte(3) << 24 | byte(0) << 16 | byte(1) << 8 | byte(2);
}

}  // namespace

std::vector<uint32_t> encode_vertices(VertexFormat format, const std::vector<Vertex>& vertices) {
  const bool fixed_position =
      format.position() == PositionKind::FIXED || format.position() == PositionKind::TRANSFORMED_FIXED;
  std::vector<uint32_t> words;
  for (const Vertex& vertex : vertices) {
    // The order of these steps is the layout of the stream: position, normal, diffuse, specular,
    // sets.
    append_numbers(words, vertex.position, position_components(format), fixed_position);
    if (format.has_normal())
      append_numbers(words, vertex.normal, NORMAL_COMPONENTS, format.normal() == NormalKind::FIXED);
    if (format.has_diffuse()) words.push_back(pack_colour(vertex.diffuse));
    if (format.has_specular()) words.push_back(pack_colour(vertex.specular));
    for (uint32_t set = 0; set < format.set_count(); ++set) {
      append_numbers(words, vertex.sets[set], coordinate_count(format, set),
                     format.set_format(set) == CoordinateFormat::FIXED);
    }
  }
  return words;
}

}  // namespace tessu::test
