// A fixed-function state as an application thinks of it. It can be turned into the record that the driver keeps, or
// into the commands that take any context there, whatever state it was in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/state/pipeline_state.h"
#include "platform/include/d3dm/commands.h"
#include "tests/models/fixedfunction/vertex.h"

namespace tessu::test {

// In which each group of numbers is sent.
struct NumberFormats {
  Format world = Format::FLOAT;
  Format view = Format::FLOAT;
  Format projection = Format::FLOAT;
  Format stage_transforms = Format::FLOAT;
  Format material = Format::FLOAT;
  Format lights = Format::FLOAT;
};

struct StateDescription {
  // No lighting, fog or stage, identity transforms, a white material, and vertices of a position alone.
  StateDescription();

  RenderStates render_states;        // Only those count that programs depend on.
  TextureStage stages[STAGE_COUNT];  // Without their samplers and usage.

  Matrix world = IDENTITY_MATRIX;
  Matrix view = IDENTITY_MATRIX;
  Matrix projection = IDENTITY_MATRIX;
  Viewport viewport = {0, 0, 240, 320, 0, 1};

  LightRecord lights[LIGHT_COUNT] = {};
  uint32_t enabled_lights = 0;
  MaterialRecord material = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, 1};

  NumberFormats formats;
  VertexFormat vertex_format;
  VertexProcessing processing;
};

// All but the stages' usage, which is the driver's to work out.
PipelineState pipeline_state_of(const StateDescription& description);

// The records to send, each list in its order. Textures (for the stages with has_texture), the stream and the operation
// of process-vertices need resources, and are left to the caller.
struct StateCommands {
  struct Light {
    SetLightCommand command;
    LightData data;
  };

  std::vector<SetRenderStateCommand> render_states;
  std::vector<SetTextureStageStateCommand> stage_states;
  std::vector<TransformRecord> transforms;
  std::vector<Light> lights;
  SetMaterialCommand material{};
  Viewport viewport{};
};

StateCommands commands_of(const StateDescription& description);

std::string to_string(const StateDescription& description);
std::string to_string(const Vertex& vertex);

}  // namespace tessu::test
