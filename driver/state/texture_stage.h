// One of a context's texture stages: how it combines colours, where its coordinates come from, and how it samples.
#pragma once

#include <cstdint>

#include "driver/state/stage_formula.h"
#include "platform/include/d3dm/states.h"
#include "platform/include/d3dm/types.h"

namespace tessu {

constexpr uint32_t STAGE_COUNT = 4;
constexpr uint32_t MAX_TRANSFORM_COUNT = 3;
// Process-vertices gives a stage that generates its coordinates this many, where no count says otherwise.
constexpr uint32_t GENERATED_COORDINATES = 3;

// The colour half or the alpha half of a stage. Both are as the runtime sent them, and zero until it has.
struct Combiner {
  StageOperation operation{};
  StageArgument arguments[3];
};

struct SamplerState {
  AddressMode address_u{};
  AddressMode address_v{};
  AddressMode address_w{};
  Filter minify_filter = Filter::NONE;
  Filter magnify_filter = Filter::NONE;
  Filter mip_filter = Filter::NONE;
  uint32_t max_anisotropy = 0;
  float lod_bias = 0;
};

// What a stage comes to in the draw that is being prepared. `analyse_stages` works it out.
struct StageUsage {
  bool active = false;
  bool reads_texture = false;
  bool reads_diffuse = false;
  bool reads_specular = false;
  StageFormulas formulas{};  // Of the last draw in which the stage was active.
};

struct TextureStage {
  // A stage is off when both halves are disabled, and until either has been given an operation.
  constexpr bool is_enabled() const {
    const auto both = [&](StageOperation value) { return colour.operation == value && alpha.operation == value; };
    return !both(StageOperation::DISABLE) && !both(StageOperation{});
  }

  // Generated or transformed, not just passed on. A count applies the matrix, whatever it holds.
  constexpr bool computes_coordinates() const {
    return generation != CoordinateGeneration::NONE || transform_count != 0;
  }

  Combiner colour;
  Combiner alpha;
  bool has_texture = false;
  SamplerState sampler;

  CoordinateGeneration generation = CoordinateGeneration::NONE;
  // The set of the vertex that the stage reads: at first the stage's own number, and perhaps one that the vertex lacks.
  uint16_t coordinate_set = 0;

  Matrix transform{};
  uint32_t transform_count = 0;
  bool projected = false;

  StageUsage usage;
};

}  // namespace tessu
