/*
 * Turns a description into the driver's own record or into the list of commands that should bring
 * a context to the same state. Both ways share record_of, so transforms are encoded alike in float
 * or 16.16, and both rely on the constructor having given a value to each state in PROGRAM_STATES.
 * The order of the commands matters where a later one replaces an earlier one.
 */
#include "tests/models/fixedfunction/state_description.h"

#include <algorithm>
#include <array>

#include "driver/state/fixed_point.h"
#include "tests/models/fixedfunction/geometry.h"
#include "tests/models/fixedfunction/program_states.h"

namespace tessu::test {
namespace {

// A record of floats, with each in the number format.
template <typename Record>
Record in_format(const Record& record, Format format) {
  if (format == Format::FLOAT) return record;
  // Treats the record as a row of 32-bit words, so each member must be a float or be repaired by
  // the caller. In 16.16, 1.5 becomes 1.5 * 65536 = 98304.
  auto words = bit_cast<std::array<uint32_t, sizeof record / sizeof(float)>>(record);
  for (uint32_t& word : words) word = float_to_fixed(float_of(word));
  return bit_cast<Record>(words);
}

// The format is stored beside the elements, since the bits alone do not tell which encoding they
// are in.
TransformRecord record_of(TransformKind kind, const Matrix& matrix, Format format) {
  TransformRecord record{kind, {}, format};
  const Matrix encoded = in_format(matrix, format);
  std::memcpy(record.elements, encoded.m, sizeof record.elements);
  return record;
}

LightData light_data(const LightRecord& light, Format format) {
  LightData data{in_format(light, format), format};
  // The conversion to fixed point also ran over the type, which is no float, so the true value is
  // put back.
  data.light.type = light.type;
  return data;
}

void add_stage_states(std::vector<SetTextureStageStateCommand>& commands, uint16_t index, const TextureStage& stage) {
  const auto set = [&](StageState state, uint32_t value) {
    SetTextureStageStateCommand command{index, state, {}};
    command.value = value;
    commands.push_back(command);
  };
  set(StageState::COLOUR_OPERATION, number_of(stage.colour.operation));
  set(StageState::COLOUR_ARGUMENT_0, stage.colour.arguments[0].bits);
  set(StageState::COLOUR_ARGUMENT_1, stage.colour.arguments[1].bits);
  set(StageState::COLOUR_ARGUMENT_2, stage.colour.arguments[2].bits);
  set(StageState::ALPHA_OPERATION, number_of(stage.alpha.operation));
  set(StageState::ALPHA_ARGUMENT_0, stage.alpha.arguments[0].bits);
  set(StageState::ALPHA_ARGUMENT_1, stage.alpha.arguments[1].bits);
  set(StageState::ALPHA_ARGUMENT_2, stage.alpha.arguments[2].bits);
  set(StageState::TRANSFORM_FLAGS, stage.transform_count | (stage.projected ? TRANSFORM_PROJECTED : 0));

  // An index that comes with a generation mode does not name the set.
  set(StageState::COORDINATE_INDEX, stage.coordinate_set);
  // Sent after the plain index, which it replaces. Without a generation mode the set's index
  // stands.
  if (stage.generation != CoordinateGeneration::NONE) set(StageState::COORDINATE_INDEX, number_of(stage.generation));
}

}  // namespace

StateDescription::StateDescription() {
  // Gives each listed state a defined value, so that reading any of them later is meaningful; 0
  // turns lighting and fog off.
  for (const ProgramState& entry : PROGRAM_STATES) render_states.set(entry.state, 0);
  for (uint16_t index = 0; index < STAGE_COUNT; ++index) {
    TextureStage& stage = stages[index];
    stage.colour = {StageOperation::DISABLE,
                    {ArgumentSource::CURRENT, ArgumentSource::TEXTURE, ArgumentSource::CURRENT}};
    stage.alpha = stage.colour;
    // Stage 0 starts with set 0, stage 1 with set 1, and so on.
    stage.coordinate_set = index;
    stage.transform = IDENTITY_MATRIX;
  }
}

// Transforms are encoded in their chosen formats here, but lights and material stay floats; only
// commands_of converts those.
PipelineState pipeline_state_of(const StateDescription& description) {
  PipelineState state;
  state.render_states = description.render_states;
  std::copy_n(description.stages, STAGE_COUNT, state.stages);
  state.world = record_of(TransformKind::WORLD, description.world, description.formats.world);
  state.view = record_of(TransformKind::VIEW, description.view, description.formats.view);
  state.projection = record_of(TransformKind::PROJECTION, description.projection, description.formats.projection);
  // Computed from the three records above, so it must follow them.
  state.combined = Transforms(state).combined();
  state.viewport = description.viewport;
  std::copy_n(description.lights, LIGHT_COUNT, state.lights);
  state.enabled_lights = description.enabled_lights;
  state.material = description.material;
  // This colour and the fog's are held twice, as render states and as fields, and the two must
  // agree.
  state.ambient_colour = description.render_states[RenderState::AMBIENT];
  state.fog_colour = description.render_states[RenderState::FOG_COLOUR];
  state.vertex_format = description.vertex_format;
  state.processing = description.processing;
  // Marks everything as changed, so nothing counts as up to date.
  state.dirty = Flags<Dirty>::from_bits(~0u);
  return state;
}

StateCommands commands_of(const StateDescription& description) {
  const NumberFormats& formats = description.formats;
  StateCommands commands;

  // A context takes the first request for lighting as a request for none.
  commands.render_states.push_back({RenderState::LIGHTING, 1});
  // The table includes LIGHTING, so the real value follows the request made above and overrides
  // it.
  for (const ProgramState& entry : PROGRAM_STATES) {
    commands.render_states.push_back({entry.state, description.render_states[entry.state]});
  }

  commands.transforms = {record_of(TransformKind::WORLD, description.world, formats.world),
                         record_of(TransformKind::VIEW, description.view, formats.view),
                         record_of(TransformKind::PROJECTION, description.projection, formats.projection)};
  for (uint16_t index = 0; index < STAGE_COUNT; ++index) {
    // Relies on the texture transforms having consecutive numbers from TEXTURE_0.
    const TransformKind kind{number_of(TransformKind::TEXTURE_0) + index};
    commands.transforms.push_back(record_of(kind, description.stages[index].transform, formats.stage_transforms));
    add_stage_states(commands.stage_states, index, description.stages[index]);
  }

  // Sends every light, even disabled ones, so that nothing remains of what the context held
  // before.
  for (uint32_t index = 0; index < LIGHT_COUNT; ++index) {
    // The shift binds tighter than the mask: with enabled_lights at 5, lights 0 and 2 are on.
    const bool enabled = (description.enabled_lights >> index & 1) != 0;
    commands.lights.push_back({{index, enabled ? LightAction::STORE_AND_ENABLE : LightAction::STORE_AND_DISABLE},
                               light_data(description.lights[index], formats.lights)});
  }
  commands.material = {in_format(description.material, formats.material), formats.material};
  commands.viewport = description.viewport;
  return commands;
}

}  // namespace tessu::test
