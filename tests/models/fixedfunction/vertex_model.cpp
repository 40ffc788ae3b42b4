// The reference model's vertex half: transform, lighting, vertex fog, texture coordinates and process-vertices.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "driver/state/vertex_layout.h"
#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/geometry.h"
#include "tests/models/fixedfunction/reference_model.h"

namespace tessu::test {

using namespace algebra;

namespace {

struct Colours {
  Vector4 diffuse, specular;
};

// The material's own colour, unless the state names a colour that the vertex has.
Vector4 material_colour(const PipelineState& state, const Vertex& vertex, RenderState source_state, const Colour& own) {
  if (!state.render_states.is_on(RenderState::COLOUR_VERTEX)) return channels_of(own);
  const auto source = state.render_states.as<MaterialSource>(source_state);
  if (source == MaterialSource::VERTEX_DIFFUSE && state.vertex_format.has_diffuse()) return vertex.diffuse;
  if (source == MaterialSource::VERTEX_SPECULAR && state.vertex_format.has_specular()) return vertex.specular;
  return channels_of(own);
}

//   diffuse  = Ma * (ambient + sum(att * La)) + Md * sum(att * Ld * max(N.L, 0))
//   specular = Ms * sum(att * Ls * max(N.H, 0) ^ power), over the lights that N faces
// each held to 0..1 before it is interpolated.
Colours lit_colours(const PipelineState& state, const Vertex& vertex, const EyeVertex& eye) {
  const RenderStates& states = state.render_states;
  const Vector4 normal = states.is_on(RenderState::NORMALISE_NORMALS) ? normalise(eye.normal) : eye.normal;
  Vector4 ambient = channels_of(state.ambient_colour);
  Vector4 diffuse{};
  Vector4 specular{};
  for (uint32_t index = 0; index < LIGHT_COUNT; ++index) {
    if (!state.is_light_enabled(index)) continue;
    const LightRecord& light = state.lights[index];
    const LightPath path(state, light, eye);
    ambient = ambient + channels_of(light.ambient) * path.attenuation;

    const float facing = dot(normal, path.to_light);
    if (facing < 0) continue;
    diffuse = diffuse + channels_of(light.diffuse) * (facing * path.attenuation);

    const float highlight = dot(normal, normalise(path.halfway));
    if (highlight <= 0) continue;
    specular = specular + channels_of(light.specular) * (std::pow(highlight, state.material.power) * path.attenuation);
  }

  const MaterialRecord& material = state.material;
  const Vector4 ma = material_colour(state, vertex, RenderState::AMBIENT_MATERIAL_SOURCE, material.ambient);
  const Vector4 md = material_colour(state, vertex, RenderState::DIFFUSE_MATERIAL_SOURCE, material.diffuse);
  const Vector4 ms = material_colour(state, vertex, RenderState::SPECULAR_MATERIAL_SOURCE, material.specular);
  return {saturate(with_w(ma * ambient + md * diffuse, md[3])),
          states.is_on(RenderState::SPECULAR_ENABLE) ? saturate(with_w(ms * specular, ms[3])) : Vector4{}};
}

// A vertex that comes on the screen already bypasses the lighting, whatever the state says.
Colours colours(const PipelineState& state, const Vertex& vertex, const EyeVertex& eye) {
  const bool lit = state.render_states.is_on(RenderState::LIGHTING) && !state.vertex_format.is_pretransformed();
  if (lit) return lit_colours(state, vertex, eye);
  return {state.vertex_format.has_diffuse() ? vertex.diffuse : channels_of(state.material.diffuse), vertex.specular};
}

// A vertex that comes on the screen already has no eye-space distance, so it brings its factor in any mode.
float vertex_fog_factor(const PipelineState& state, const Vertex& vertex, const EyeVertex& eye) {
  const RenderStates& states = state.render_states;
  if (state.vertex_format.is_pretransformed()) return vertex.specular[3];
  const float distance = states.is_on(RenderState::RANGE_FOG_ENABLE) ? length(eye.position) : eye.position[2];
  const float thickness = states.as_float(RenderState::FOG_DENSITY) * distance;
  const float start = states.as_float(RenderState::FOG_START);
  const float end = states.as_float(RenderState::FOG_END);
  switch (states.as<FogMode>(RenderState::FOG_VERTEX_MODE)) {
    case FogMode::EXPONENTIAL: return std::exp(-thickness);
    case FogMode::EXPONENTIAL_SQUARED: return std::exp(-thickness * thickness);
    // Without a span to fade over, all that lies before the eye is clear.
    case FogMode::LINEAR: return start == end ? 1 + distance : (end - distance) / (end - start);
    default: return vertex.specular[3];
  }
}

float table_fog_depth(const PipelineState& state, const Vector4& position) {
  if (Transforms(state).has_affine_projection()) return position[2];
  return state.vertex_format.is_pretransformed() ? 1 / position[3] : position[3];
}

// Takes -1..1 to 0..1.
Vector4 direction_as_coordinates(const Vector4& direction) { return with_w((direction + splat(1)) * 0.5f, 1); }

// Generated directions are of unit length, however the world stretches a normal and whatever the lighting does with
// it. A vertex without a normal has the zero vector, and its reflection is the sight line itself.
Vector4 reflection(const EyeVertex& eye) {
  const Vector4 sight = normalise(eye.position);
  const Vector4 normal = normalise(eye.normal);
  return sight - normal * (2 * dot(sight, normal));
}

Vector4 source_coordinates(const TextureStage& stage, const Vertex& vertex, const EyeVertex& eye) {
  switch (stage.generation) {
    case CoordinateGeneration::NORMAL: return direction_as_coordinates(normalise(eye.normal));
    case CoordinateGeneration::POSITION: return eye.position;
    case CoordinateGeneration::REFLECTION: return direction_as_coordinates(reflection(eye));
    default: return vertex.set(stage.coordinate_set);
  }
}

// The matrix applies only while the stage's flags give a count of coordinates.
Vector4 coordinates(const PipelineState& state, const TextureStage& stage, const Vertex& vertex, const EyeVertex& eye) {
  if (state.vertex_format.is_pretransformed()) return vertex.set(stage.coordinate_set);
  const Vector4 source = source_coordinates(stage, vertex, eye);
  return stage.transform_count != 0 ? source * stage.transform : source;
}

//   -w <= x < w,  -w <= y < w,  0 <= z < w
bool is_in_view_volume(const Vector4& clip) {
  const auto [x, y, z, w] = clip;
  return -w <= x && x < w && -w <= y && y < w && 0 <= z && z < w;
}

// Like a vertex that comes on the screen, it carries 1/w, but one that clipping may yet cut keeps its w.
Vector4 screen_position(const PipelineState& state, const Vector4& clip) {
  const bool may_be_cut = state.render_states.is_on(RenderState::CLIPPING) && !is_in_view_volume(clip);
  const float w = may_be_cut ? clip[3] : 1 / clip[3];
  return with_w(to_screen(state.viewport, clip * (1 / clip[3])), w);
}

// The coordinates of the destination, set after set. Each set is written as far as it reaches, and no further.
class DestinationSets {
 public:
  explicit DestinationSets(VertexFormat format) : format_(format) {
    for (uint32_t set = 0; set < format.set_count(); ++set) {
      starts_.push_back(words_.size());
      words_.resize(words_.size() + coordinate_count(format, set));
    }
  }

  void write(uint32_t set, const Vector4& value, uint32_t count) {
    if (set >= format_.set_count()) return;
    for (uint32_t c = 0; c < std::min(count, coordinate_count(format_, set)); ++c) words_[starts_[set] + c] = value[c];
  }

  std::vector<std::optional<float>> words() const { return words_; }

 private:
  const VertexFormat format_;
  std::vector<size_t> starts_;
  std::vector<std::optional<float>> words_;
};

// As many as a generated set has where no count says otherwise.
constexpr uint32_t GENERATED_COORDINATES = 3;

// One set of the destination that process-vertices takes, and what it writes there.
struct SetWrite {
  uint32_t set;
  bool written;
  uint32_t count = 0;
  // Whose coordinates these are, unless they are a copy of the vertex's set.
  std::optional<uint32_t> stage = std::nullopt;
  uint32_t copied = 0;
};

// Without a transform or a generation, the destination's sets match the vertex's, and each is copied. Otherwise the
// stages that take part get the destination's sets in turn: one that computes gets the next set for what it computes,
// one that reads a set that no stage before it read gets the next for a copy of it, and the others get none. A stage
// that generates reads no set at all. Without copies only what is computed is written.
std::vector<SetWrite> coordinate_writes(const PipelineState& state) {
  const VertexFormat source = state.vertex_format;
  const bool copies = !state.processing.computed_only;
  std::vector<uint32_t> active;
  for (uint32_t index = 0; index < STAGE_COUNT; ++index) {
    if (is_stage_active(state, index)) active.push_back(index);
  }
  const auto computes = [&](uint32_t index) { return computes_coordinates(state.stages[index]); };

  std::vector<SetWrite> writes;
  if (std::none_of(active.begin(), active.end(), computes)) {
    for (uint32_t set = 0; copies && set < source.set_count(); ++set) {
      writes.push_back({set, true, coordinate_count(source, set), std::nullopt, set});
    }
    return writes;
  }

  std::vector<uint32_t> read;
  for (const uint32_t index : active) {
    const TextureStage& stage = state.stages[index];
    const uint32_t set = static_cast<uint32_t>(writes.size());
    if (computes(index)) {
      const uint32_t count = stage.transform_count != 0 ? stage.transform_count : GENERATED_COORDINATES;
      writes.push_back({set, true, count, index});
    }
    if (stage.generation != CoordinateGeneration::NONE) continue;
    const bool read_before = std::find(read.begin(), read.end(), stage.coordinate_set) != read.end();
    read.push_back(stage.coordinate_set);
    if (!computes(index) && !read_before) {
      writes.push_back(
          {set, copies, coordinate_count(source, stage.coordinate_set), std::nullopt, stage.coordinate_set});
    }
  }
  return writes;
}

std::vector<std::optional<float>> processed_coordinates(const PipelineState& state, const Vertex& vertex,
                                                        const ShadedVertex& shaded) {
  DestinationSets destination(state.processing.destination);
  for (const SetWrite& write : coordinate_writes(state)) {
    if (!write.written) continue;
    destination.write(write.set, write.stage ? shaded.coordinates[*write.stage] : vertex.set(write.copied),
                      write.count);
  }
  return destination.words();
}

}  // namespace

// A set that is written must be there, and hold all of it.
bool has_room_for_coordinates(const PipelineState& state) {
  const VertexFormat destination = state.processing.destination;
  const std::vector<SetWrite> writes = coordinate_writes(state);
  return std::all_of(writes.begin(), writes.end(), [&](const SetWrite& write) {
    return !write.written ||
           (write.set < destination.set_count() && write.count <= coordinate_count(destination, write.set));
  });
}

std::vector<uint32_t> processed_set_counts(const PipelineState& state) {
  std::vector<uint32_t> counts;
  for (const SetWrite& write : coordinate_writes(state)) counts.push_back(write.written ? write.count : 0);
  return counts;
}

bool computes_coordinates(const TextureStage& stage) {
  return stage.generation != CoordinateGeneration::NONE || stage.transform_count != 0;
}

ShadedVertex shade_vertex(const PipelineState& state, const Vertex& vertex) {
  const EyeVertex eye(state, vertex);
  const auto [diffuse, specular] = colours(state, vertex, eye);

  ShadedVertex shaded;
  shaded.position = vertex.position;
  if (!state.vertex_format.is_pretransformed()) shaded.position = vertex.position * Transforms(state).combined();
  shaded.diffuse = diffuse;
  shaded.specular = specular;
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    if (needs_coordinates(state, stage))
      shaded.coordinates[stage] = coordinates(state, state.stages[stage], vertex, eye);
  }
  // A vertex's specular alpha holds its factor, from all fog to none.
  if (fog_kind(state) == FogKind::VERTEX) {
    shaded.fog_factor = std::clamp(vertex_fog_factor(state, vertex, eye), 0.0f, 1.0f);
  }
  if (fog_kind(state) == FogKind::TABLE) shaded.fog_depth = table_fog_depth(state, shaded.position);
  return shaded;
}

ProcessedVertex process_vertex(const PipelineState& state, const Vertex& vertex) {
  const ShadedVertex shaded = shade_vertex(state, vertex);
  const bool copies = !state.processing.computed_only;
  const bool lit = state.render_states.is_on(RenderState::LIGHTING);
  const VertexFormat colours = lit ? state.processing.destination : state.vertex_format;

  ProcessedVertex processed;
  processed.position = screen_position(state, shaded.position);
  if (copies && colours.has_diffuse()) processed.diffuse = shaded.diffuse;
  if (copies && colours.has_specular()) processed.specular = shaded.specular;
  // The destination's specular alpha is where a processed vertex keeps its fog.
  if (fog_kind(state) == FogKind::VERTEX && state.processing.destination.has_specular()) {
    processed.specular = with_w(shaded.specular, shaded.fog_factor);
  }
  processed.coordinates = processed_coordinates(state, vertex, shaded);
  return processed;
}

}  // namespace tessu::test
