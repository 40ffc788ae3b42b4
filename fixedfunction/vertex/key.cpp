#include "fixedfunction/vertex/key.h"

#include <algorithm>
#include <iterator>

#include "driver/state/processed_sets.h"
#include "driver/state/vertex_layout.h"

namespace tessu::fft {
namespace {

PositionTransform position_transform(const PipelineState& state) {
  if (state.vertex_format.is_pretransformed()) return PositionTransform::PRETRANSFORMED;
  return is_identity_matrix(state.combined) ? PositionTransform::IDENTITY : PositionTransform::GENERAL;
}

// The material stands in for a colour that the vertex lacks.
ColourSource colour_source(const PipelineState& state, RenderState which) {
  if (!state.render_states.is_on(RenderState::COLOUR_VERTEX)) return ColourSource::MATERIAL;
  switch (state.render_states.as<MaterialSource>(which)) {
    case MaterialSource::MATERIAL: return ColourSource::MATERIAL;
    case MaterialSource::VERTEX_DIFFUSE:
      return state.vertex_format.has_diffuse() ? ColourSource::VERTEX_DIFFUSE : ColourSource::MATERIAL;
    case MaterialSource::VERTEX_SPECULAR:
      return state.vertex_format.has_specular() ? ColourSource::VERTEX_SPECULAR : ColourSource::MATERIAL;
    default: return ColourSource::INVALID;
  }
}

LightingKey lighting_key(const PipelineState& state) {
  LightingKey key{};
  for (uint32_t light = 0; light < LIGHT_COUNT; ++light) {
    if (!state.is_light_enabled(light)) continue;
    key.enabled_lights |= 1 << light;
    if (state.lights[light].type == LightType::POINT) key.point_lights |= 1 << light;
  }
  key.diffuse_source = colour_source(state, RenderState::DIFFUSE_MATERIAL_SOURCE);
  key.specular_source = colour_source(state, RenderState::SPECULAR_MATERIAL_SOURCE);
  key.ambient_source = colour_source(state, RenderState::AMBIENT_MATERIAL_SOURCE);
  key.local_viewer = state.render_states.is_on(RenderState::LOCAL_VIEWER);
  key.normalises_normals = state.render_states.is_on(RenderState::NORMALISE_NORMALS);
  return key;
}

CoordinateSource coordinate_source(CoordinateGeneration generation) {
  switch (generation) {
    case CoordinateGeneration::NORMAL: return CoordinateSource::EYE_NORMAL;
    case CoordinateGeneration::POSITION: return CoordinateSource::EYE_POSITION;
    case CoordinateGeneration::REFLECTION: return CoordinateSource::REFLECTION;
    default: return CoordinateSource::VERTEX;
  }
}

VertexStageKey stage_key(const PipelineState& state, const TextureStage& stage) {
  VertexStageKey key{};
  key.has_coordinates = stage.usage.active && (stage.usage.reads_texture || state.processing.active);
  if (!key.has_coordinates) return key;
  if (!state.vertex_format.is_pretransformed()) {
    // Without a count the matrix is only kept for later, whatever it holds.
    key.transformed = stage.transform_count != 0 && !is_identity_matrix(stage.transform);
    key.source = coordinate_source(stage.generation);
  }
  // No vertex has a set beyond the last that fits, so all of those read the same.
  if (key.source == CoordinateSource::VERTEX) {
    key.set = std::min<uint16_t>(stage.coordinate_set, +VertexStageKey::MAX_SET);
  }
  return key;
}

// Each set of the vertex goes to the same set of the destination.
void copy_vertex_sets(const PipelineState& state, VertexProgramKey& key, uint32_t slot) {
  const VertexFormat source = state.vertex_format;
  const VertexFormat destination = state.processing.destination;
  key.copies_vertex_sets = true;
  for (uint32_t set = 0; set < source.set_count(); ++set) {
    key.stages[set].first_slot = slot;
    key.stages[set].streamed_count = coordinate_count(source, set);
    slot += coordinate_count(destination, set);
  }
}

// Each stage that computes its coordinates, or is the first to read its set, takes the next set of the destination:
// there it writes what it computed, or copies the set that it read. Without copies, a set that it read stays unwritten.
void assign_sets_to_stages(const PipelineState& state, VertexProgramKey& key, uint32_t slot) {
  const VertexFormat destination = state.processing.destination;
  uint32_t taking_part = 0;
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    taking_part |= uint32_t{state.stages[index].usage.active} << index;
  }
  const ProcessedSets sets =
      assign_processed_sets(state.stages, taking_part, state.vertex_format, !state.processing.computed_only);
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    const ProcessedSet& taken = sets[index];
    if (!taken.takes_set) continue;
    const uint32_t room = coordinate_count(destination, taken.set);
    key.stages[index].first_slot = slot;
    key.stages[index].streamed_count = std::min(taken.count, room);
    slot += room;
  }
}

// Gives every value that is written the slot of its own attribute, whatever else the destination holds.
void assign_stream_slots(const PipelineState& state, VertexProgramKey& key) {
  const VertexFormat destination = state.processing.destination;
  const VertexFormat colours = key.lit ? destination : state.vertex_format;
  const bool copies = !state.processing.computed_only;
  uint32_t slot = StreamKey::POSITION_SLOT + 1;

  if (destination.has_diffuse()) {
    if (copies && colours.has_diffuse()) key.stream.diffuse_slot = slot;
    ++slot;
  }
  // Vertex fog leaves its factor in the specular alpha, which is computed whether or not the colours are copied.
  const bool carries_fog = key.fog.kind == FogKind::VERTEX;
  if (destination.has_specular()) {
    if ((copies && colours.has_specular()) || carries_fog) key.stream.specular_slot = slot;
    ++slot;
  }

  const auto takes_part_and_computes = [](const TextureStage& stage) {
    return stage.usage.active && stage.computes_coordinates();
  };
  if (copies && std::none_of(std::begin(state.stages), std::end(state.stages), takes_part_and_computes)) {
    copy_vertex_sets(state, key, slot);
  } else {
    assign_sets_to_stages(state, key, slot);
  }
}

void note_passed_colours(const PipelineState& state, VertexProgramKey& key) {
  bool any_stage = false;
  bool diffuse = key.stream.diffuse_slot != StreamKey::NOT_WRITTEN;
  bool specular = key.stream.specular_slot != StreamKey::NOT_WRITTEN || key.specular_enabled;
  for (const TextureStage& stage : state.stages) {
    any_stage |= stage.usage.active;
    diffuse |= stage.usage.reads_diffuse;
    specular |= stage.usage.reads_specular;
  }
  key.passes_diffuse = diffuse || !any_stage;
  key.passes_specular = specular;
}

}  // namespace

bool VertexProgramKey::generates(CoordinateSource source) const {
  return std::any_of(stages, stages + STAGE_COUNT, [&](const VertexStageKey& stage) { return stage.source == source; });
}

bool VertexProgramKey::needs_eye_normal() const {
  return lit || generates(CoordinateSource::EYE_NORMAL) || generates(CoordinateSource::REFLECTION);
}

bool VertexProgramKey::needs_eye_space() const {
  return needs_eye_normal() || generates(CoordinateSource::EYE_POSITION) || fog.kind != FogKind::NONE;
}

uint32_t VertexProgramKey::streamed_slots() const {
  // A colour that is not written has the position's slot.
  uint32_t slots = 1u << StreamKey::POSITION_SLOT | 1u << stream.diffuse_slot | 1u << stream.specular_slot;
  for (const VertexStageKey& stage : stages) slots |= ((1u << stage.streamed_count) - 1) << stage.first_slot;
  return slots;
}

VertexProgramKey build_vertex_key(const PipelineState& state) {
  const RenderStates& states = state.render_states;
  VertexProgramKey key{};
  key.transform = position_transform(state);
  key.has_normal = state.vertex_format.has_normal();
  key.has_diffuse = state.vertex_format.has_diffuse();
  key.specular_enabled = states.is_on(RenderState::SPECULAR_ENABLE);

  // The render state starts as 1, but a context is unlit until the runtime has set one of the lighting states. A
  // vertex that comes on the screen is never lit: its colours are its own.
  key.lit = state.dirty.has(Dirty::LIGHTING) && states.is_on(RenderState::LIGHTING) &&
            key.transform != PositionTransform::PRETRANSFORMED;
  if (key.lit) key.lighting = lighting_key(state);

  key.fog = fog_of(state);
  if (key.fog.kind == FogKind::TABLE) key.fog.curve = {};

  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) key.stages[stage] = stage_key(state, state.stages[stage]);

  if (state.processing.active) {
    key.stream.enabled = true;
    key.stream.clipping = states.is_on(RenderState::CLIPPING);
    assign_stream_slots(state, key);
  }
  note_passed_colours(state, key);
  return key;
}

VertexProgramKey position_only_key(PositionTransform transform) {
  VertexProgramKey key{};
  key.position_only = true;
  key.transform = transform;
  return key;
}

bool is_identity_matrix(const Matrix& matrix) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      if (bits_of(matrix.m[row][column]) != bits_of(IDENTITY_MATRIX.m[row][column])) return false;
    }
  }
  return true;
}

}  // namespace tessu::fft
