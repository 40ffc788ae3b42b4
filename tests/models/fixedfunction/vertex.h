// A vertex before the pipeline, as the fetch delivers it, and after.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "driver/state/texture_stage.h"
#include "platform/include/d3dm/vertex_format.h"
#include "tests/models/values/values.h"

namespace tessu::test {

// What is read of an attribute, or of the components of one, that the stream lacks.
constexpr Vector4 FETCH_DEFAULT = {0, 0, 0, 1};

struct Vertex {
  Vector4 set(uint32_t index) const { return index < VertexFormat::MAX_SETS ? sets[index] : FETCH_DEFAULT; }

  Vector4 position = FETCH_DEFAULT;
  Vector4 normal = FETCH_DEFAULT;
  Vector4 diffuse = FETCH_DEFAULT;
  Vector4 specular = FETCH_DEFAULT;
  Vector4 sets[VertexFormat::MAX_SETS] = {FETCH_DEFAULT, FETCH_DEFAULT, FETCH_DEFAULT, FETCH_DEFAULT};
};

// The contents of a vertex buffer of that format.
std::vector<uint32_t> encode_vertices(VertexFormat format, const std::vector<Vertex>& vertices);

// What is interpolated across a primitive.
struct ShadedVertex {
  Vector4 position{};  // In clip space, or on the screen if it came so.
  Vector4 diffuse{};
  Vector4 specular{};
  Vector4 coordinates[STAGE_COUNT] = {};  // By stage, before the division.
  float fog_factor = 1;                   // Of vertex fog, within 0..1 as a colour's alpha.
  float fog_depth = 0;                    // Of table fog.
};

// What process-vertices writes. What it leaves alone is absent.
struct ProcessedVertex {
  Vector4 position{};
  std::optional<Vector4> diffuse;
  std::optional<Vector4> specular;
  std::vector<std::optional<float>> coordinates;  // Of each set of the destination in turn.
};

}  // namespace tessu::test
