// All that decides the code of a vertex program. It is built afresh for every draw, and what the code would not depend
// on is left zero.
#pragma once

#include <cstdint>

#include "driver/state/pipeline_state.h"
#include "fixedfunction/common/fog.h"

namespace tessu::fft {

// What takes a vertex's position to clip space. Each has its own position-only variant.
enum class PositionTransform : uint8_t { GENERAL, IDENTITY, PRETRANSFORMED };
constexpr int POSITION_TRANSFORM_COUNT = 3;

enum class ColourSource : uint8_t { MATERIAL, VERTEX_DIFFUSE, VERTEX_SPECULAR, INVALID };
enum class CoordinateSource : uint8_t { VERTEX, EYE_NORMAL, EYE_POSITION, REFLECTION = 4 };

struct VertexStageKey {
  static constexpr uint8_t MAX_SET = 7;

  bool has_coordinates : 1;
  bool transformed : 1;
  CoordinateSource source : 3;
  uint8_t set : 3;

  // When processing vertices: that many coordinates are written, to the slots from the first on. They are the
  // stage's own, unless the program copies the vertex's sets: then they are the set of the entry's number, as it is.
  uint8_t first_slot : 4;
  uint8_t streamed_count : 4;
};

struct LightingKey {
  bool is_light_enabled(int light) const { return (enabled_lights >> light & 1) != 0; }
  bool is_point_light(int light) const { return (point_lights >> light & 1) != 0; }

  uint8_t enabled_lights;
  uint8_t point_lights;  // The other enabled lights are directional.
  ColourSource diffuse_source : 2;
  ColourSource specular_source : 2;
  ColourSource ambient_source : 2;
  bool local_viewer : 1;
  bool normalises_normals : 1;
};

// How processed vertices are written. Slots number the attributes of the destination, one coordinate at a time.
struct StreamKey {
  static constexpr uint8_t POSITION_SLOT = 0;
  static constexpr uint8_t NOT_WRITTEN = 0;

  bool enabled : 1;
  bool clipping : 1;
  uint8_t diffuse_slot : 3;
  uint8_t specular_slot : 3;
};

struct VertexProgramKey {
  bool generates(CoordinateSource source) const;
  bool needs_eye_normal() const;
  bool needs_eye_space() const;
  // A bit for each slot that the program writes when it processes vertices.
  uint32_t streamed_slots() const;

  VertexStageKey stages[STAGE_COUNT];
  // Stands for the inputs of the pixel program that this one is compiled against. The manager fills it in.
  uint32_t pixel_linkage;
  LightingKey lighting;
  Fog fog;
  StreamKey stream;
  PositionTransform transform;

  bool lit : 1;
  bool specular_enabled : 1;
  bool has_normal : 1;
  bool has_diffuse : 1;
  bool passes_diffuse : 1;  // The pixel program or the stream wants the colour.
  bool passes_specular : 1;
  // Processing that computes no coordinates copies each set of the vertex into the same set of the destination.
  bool copies_vertex_sets : 1;
  uint8_t spare : 1;
  bool position_only;
};
static_assert(sizeof(VertexProgramKey) == 20);
static_assert(STAGE_COUNT >= VertexFormat::MAX_SETS, "an entry for each set that is copied");

// The stages must have been analysed, and the combined matrix must be that of this draw.
VertexProgramKey build_vertex_key(const PipelineState& state);
VertexProgramKey position_only_key(PositionTransform transform);

// Bit for bit.
bool is_identity_matrix(const Matrix& matrix);

}  // namespace tessu::fft
