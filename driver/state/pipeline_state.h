// All the state that decides which programs a draw runs and which constants they see, as one plain record. The
// context writes it; the program managers read it and see nothing else of the context.
#pragma once

#include <cstdint>

#include "compiler/include/bits.h"
#include "driver/state/render_states.h"
#include "driver/state/texture_stage.h"
#include "platform/include/d3dm/types.h"
#include "platform/include/d3dm/vertex_format.h"

namespace tessu {

constexpr uint32_t LIGHT_COUNT = 8;

// The groups of state that the runtime has ever set. A bit is never cleared, and keys are built afresh for every
// draw, so a bit matters only where its group means something else until it is set: the transforms and lighting.
enum class Dirty : uint32_t {
  FOG_COLOUR = 0x2,
  TEXTURE_FACTOR = 0x4,
  PIXEL_SPECULAR = 0x8,
  STAGE_COMBINERS = 0x10,  // One bit for each stage.
  CLIPPING = 0x100,
  FOG = 0x200,
  LIGHTING = 0x400,
  MATERIAL_SOURCES = 0x800,
  VERTEX_SPECULAR = 0x1000,
  WORLD = 0x2000,
  VIEW = 0x4000,
  PROJECTION = 0x8000,
  STAGE_TRANSFORM = 0x10000,  // One bit for each stage.
  VIEWPORT = 0x100000,
  STREAM = 0x200000,
  STAGE_COORDINATES = 0x400000,  // One bit for each stage.
};

constexpr Dirty for_stage(Dirty first, uint32_t stage) { return Dirty{number_of(first) << stage}; }

// Active while vertices are being processed into a buffer instead of drawn.
struct VertexProcessing {
  bool active = false;
  bool computed_only = false;  // The colours, and coordinates that would merely be copied, are left alone.
  VertexFormat destination;
};

struct PipelineState {
  constexpr PipelineState() {
    for (uint16_t stage = 0; stage < STAGE_COUNT; ++stage) stages[stage].coordinate_set = stage;
  }

  constexpr bool is_light_enabled(uint32_t index) const { return (enabled_lights >> index & 1) != 0; }

  RenderStates render_states;
  TextureStage stages[STAGE_COUNT];

  // In the number format that they came in.
  TransformRecord world{};
  TransformRecord view{};
  TransformRecord projection{};
  Matrix combined{};  // world * view * projection, as of the draw that is being prepared.
  Viewport viewport{};

  LightRecord lights[LIGHT_COUNT] = {};
  uint32_t enabled_lights = 0;
  MaterialRecord material{};
  // ARGB 8888. Unlike their render states, these are zero until they are set.
  uint32_t ambient_colour = 0;
  uint32_t fog_colour = 0;

  VertexFormat vertex_format;  // Of the bound stream.
  VertexProcessing processing;
  Flags<Dirty> dirty;
};

}  // namespace tessu
