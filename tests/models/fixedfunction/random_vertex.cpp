// Vertices are drawn in the spaces where their properties matter, taken back to the object's, and drawn again if they
// come near a step or a pole of the formulas.
#include <cmath>
#include <optional>
#include <stdexcept>

#include "driver/state/vertex_layout.h"
#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/geometry.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/reference_model.h"

namespace tessu::test {

using namespace algebra;

namespace {

// For the test of whether a state is usable. The search for a real vertex goes on 10000 times
// longer, so a state that passed the test is all but certain to yield one.
constexpr int FEW_ATTEMPTS = 100;
constexpr int MAX_ATTEMPTS = 1000000;

// The least distance from a point where a result jumps, and from one where it grows without bound.
constexpr float STEP_MARGIN = 1.0f / 64;
// Wider than the step margin, because near a pole a small error in the input grows large in the
// result.
constexpr float POLE_MARGIN = 1.0f / 4;

// To numbers that both formats hold.
Vector4 rounded(Vector4 value) {
  // A power of two with 12 fraction bits, which 16.16 holds exactly, and a float too for values of
  // moderate size. For example 0.3 becomes 1229 / 4096.
  constexpr float STEPS = 4096;
  for (float& channel : value) channel = std::round(channel * STEPS) / STEPS;
  return value;
}

Vector4 draw_position(Random& random, const PipelineState& state) {
  // Inside the view volume on every side, so that rounding cannot push the vertex out of it.
  const Vector4 device = {random.real(-0.875f, 0.875f), random.real(-0.875f, 0.875f), random.real(0.125f, 0.9375f), 1};
  if (state.vertex_format.is_pretransformed()) {
    // The fourth channel of a screen position is the reciprocal of w, here from 1/8 to 1.
    return rounded(with_w(to_screen(state.viewport, device), 1 / random.real(1, 8)));
  }
  const Vector4 object = device * inverse(Transforms(state).combined());
  // Divides by the fourth channel, which becomes 1.
  return rounded(object * (1 / object[3]));
}

// Mostly towards the viewer, and of about unit length as the eye sees it.
Vector4 draw_normal(Random& random, const PipelineState& state) {
  const Vector4 direction = normalise({random.real(-1, 1), random.real(-1, 1), random.real(-1, 0.25f), 0});
  // Normals reach the eye through the inverse transpose of the world-view matrix, so the plain
  // transpose takes them back.
  return rounded(with_w(direction * random.real(0.75f, 1.125f) * transpose(Transforms(state).world_view()), 1));
}

Vertex draw_vertex(Random& random, const PipelineState& state) {
  const VertexFormat format = state.vertex_format;
  Vertex vertex;
  vertex.position = draw_position(random, state);
  if (format.has_normal()) vertex.normal = draw_normal(random, state);
  if (format.has_diffuse()) vertex.diffuse = channels_of(random.bits());
  if (format.has_specular()) vertex.specular = channels_of(random.bits());
  for (uint32_t set = 0; set < format.set_count(); ++set) {
    for (uint32_t c = 0; c < coordinate_count(format, set); ++c) vertex.sets[set][c] = random.real(-1, 2);
    vertex.sets[set] = rounded(vertex.sets[set]);
  }
  return vertex;
}

bool is_lit_smoothly(const PipelineState& state, const LightRecord& light, const EyeVertex& eye) {
  const LightPath path(state, light, eye);
  // A point light has a pole at its own position and a step where its range ends; a directional
  // one has neither.
  if (light.type == LightType::POINT &&
      (path.distance < POLE_MARGIN || std::abs(path.distance - light.range) < STEP_MARGIN)) {
    return false;
  }
  if (!state.vertex_format.has_normal()) return length(path.halfway) > STEP_MARGIN;
  // The halfway vector is normalised, which fails near length 0, and lighting switches on where
  // the normal turns towards the light.
  return length(path.halfway) > POLE_MARGIN && std::abs(dot(eye.normal, path.to_light)) > STEP_MARGIN;
}

bool is_well_behaved(const PipelineState& state, const Vertex& vertex) {
  const EyeVertex eye(state, vertex);
  // At the eye itself the direction to the viewer is undefined.
  if (length(eye.position) < POLE_MARGIN) return false;
  for (uint32_t index = 0; index < LIGHT_COUNT && state.render_states.is_on(RenderState::LIGHTING); ++index) {
    if (state.is_light_enabled(index) && !is_lit_smoothly(state, state.lights[index], eye)) return false;
  }

  const ShadedVertex shaded = shade_vertex(state, vertex);
  // With processing active no stage is looked at, so divisors matter only to states that draw.
  for (uint32_t index = 0; index < STAGE_COUNT && !state.processing.active; ++index) {
    const std::optional<int> divisor = divisor_channel(state.stages[index]);
    if (needs_coordinates(state, index) && divisor && std::abs(shaded.coordinates[index][*divisor]) < POLE_MARGIN)
      return false;
  }
  // Only table fog is checked. With an end of 3, depths between about 2.984 and 3.016 are
  // rejected.
  return fog_kind(state) != FogKind::TABLE ||
         std::abs(shaded.fog_depth - state.render_states.as_float(RenderState::FOG_END)) > STEP_MARGIN;
}

std::optional<Vertex> find_vertex(Random& random, const StateDescription& description, int attempts) {
  // Converted once, as all attempts share the state.
  const PipelineState state = pipeline_state_of(description);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const Vertex vertex = draw_vertex(random, state);
    if (is_well_behaved(state, vertex)) return vertex;
  }
  return std::nullopt;
}

}  // namespace

Vertex random_vertex(Random& random, const StateDescription& description) {
  if (const std::optional<Vertex> vertex = find_vertex(random, description, MAX_ATTEMPTS)) return *vertex;
  throw std::invalid_argument("No vertex is well behaved in this state:\n" + to_string(description));
}

// A generator with a fixed seed makes the answer depend on the description alone and takes no
// numbers from the caller.
bool has_well_behaved_vertices(const StateDescription& description) {
  Random random(0);
  return find_vertex(random, description, FEW_ATTEMPTS).has_value();
}

}  // namespace tessu::test
