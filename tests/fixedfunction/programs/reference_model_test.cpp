// Cases worked by hand. All else is judged by the reference model, and the model by these.
#include "tests/models/fixedfunction/reference_model.h"

#include <gtest/gtest.h>

#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::test {
namespace {

// Compares by agree and not by ==, since expected values such as 0.135335 are rounded. A failure
// prints the whole actual vector, not just the component that differs.
testing::AssertionResult is(const Vector4& actual, const Vector4& expected) {
  for (size_t c = 0; c < expected.size(); ++c) {
    if (!agree(expected[c], actual[c])) return testing::AssertionFailure() << to_string(lanes_of(actual));
  }
  return testing::AssertionSuccess();
}

ShadedVertex shade(const StateDescription& state, const Vertex& vertex) {
  return shade_vertex(pipeline_state_of(state), vertex);
}

// Every texture is of one colour.
Vector4 pixel(const StateDescription& state, const ShadedVertex& inputs) {
  // The sampler ignores the stage and the coordinates, so a result depends on the combiner and the
  // fog and not on filtering.
  return shade_pixel(pipeline_state_of(state), inputs, [](uint32_t, const Vector4&) {
    return Vector4{0.5f, 0.25f, 1, 0.75f};
  });
}

TEST(ReferenceModel, TransformsToClipSpaceAndToTheScreen) {
  StateDescription state;
  // Vectors are rows, so a translation stands in row 3. World doubles x from 3 to 6, then the view
  // moves it by -4 to 2 and z by 2 to 4.
  state.world.m[0][0] = 2;
  state.view.m[3][0] = -4;
  state.view.m[3][2] = 2;
  state.projection = PERSPECTIVE_PROJECTION;
  state.formats.view = Format::FIXED;
  const Vertex vertex{{3, 1, 2, 1}};  // At (2, 1, 4) for the eye.
  EXPECT_TRUE(is(shade(state, vertex).position, {2, 1, 3.375f, 4}));
  // After processing, z is 3.375 / 4 = 0.84375 and w holds the reciprocal, 1 / 4.
  EXPECT_TRUE(is(process_vertex(pipeline_state_of(state), vertex).position, {180, 120, 0.84375f, 0.25f}));
}

// The ambient state's red of 0x33 is 0.2, times the material's 0.5 gives the 0.1 that stays in
// each diffuse result below. Alpha comes from the material alone: 0.75 for diffuse and 0.25 for
// specular.
TEST(ReferenceModel, LightsAVertex) {
  StateDescription state;
  state.vertex_format = VertexFormat().with_normal();
  state.render_states.set(RenderState::LIGHTING, true);
  state.render_states.set(RenderState::SPECULAR_ENABLE, true);
  state.render_states.set(RenderState::AMBIENT, 0x00330000);
  state.material = {{1, 0.5f, 1, 0.75f}, {0.5f, 0.5f, 0.5f, 0}, {1, 1, 0.5f, 0.25f}, 2};
  state.enabled_lights = 1;
  const Vertex vertex{{0, 0, 4, 1}, {0, 0, -1, 1}};

  // 5 away: attenuation 1 / (1 + 0.5 + 0.5), N.L = 0.8, H along (1, 0, -3), (N.H)^2 = 0.9.
  LightRecord& light = state.lights[0];
  light = {LightType::POINT, {1, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 1, 0}, {3, 0, 0}, {-6, 0, 8}, 6, {1, 0.1f, 0.02f}};
  // Red is 1 * 0.8 * 0.5 = 0.4 on top of the ambient 0.1, and green is halved by the material.
  // Blue comes from the light's ambient part, 1 * 0.5 * 0.5, which is attenuated but takes no N.L.
  EXPECT_TRUE(is(shade(state, vertex).diffuse, {0.1f + 0.4f, 0.2f, 0.25f, 0.75f}));
  // Red is 0.9 * 0.5 = 0.45, and the material's 0.5 halves blue to 0.225.
  EXPECT_TRUE(is(shade(state, vertex).specular, {0.45f, 0, 0.225f, 0.25f}));

  // The vertex is exactly 5 away, and a light already gives nothing at its range, not just beyond
  // it.
  light.range = 5;
  EXPECT_TRUE(is(shade(state, vertex).diffuse, {0.1f, 0, 0, 0.75f}));

  // The direction (-6, 0, 8) has length 10 and is normalised, so L is (0.6, 0, -0.8) as it was for
  // the point light. Distance no longer counts: the range of 5 is ignored, and the results are
  // twice the attenuated ones.
  light.type = LightType::DIRECTIONAL;
  EXPECT_TRUE(is(shade(state, vertex).diffuse, {0.1f + 0.8f, 0.4f, 0.5f, 0.75f}));

  // Light that adds up beyond white leaves the vertex white.
  const LightRecord dim = light;
  // Red would be 0.1 + 2 * 0.8 = 1.7 for diffuse and 2 * 0.9 = 1.8 for specular. Both stop at 1,
  // while green at 0.8 and blue at 0.9 pass unchanged.
  light.diffuse = {2, 2, 0, 0};
  light.specular = {2, 0, 2, 0};
  EXPECT_TRUE(is(shade(state, vertex).diffuse, {1, 0.8f, 0.5f, 0.75f}));
  EXPECT_TRUE(is(shade(state, vertex).specular, {1, 0, 0.9f, 0.25f}));
  light = dim;

  // The viewer in the direction of the light: H = L.
  state.render_states.set(RenderState::LOCAL_VIEWER, true);
  // From (-3, 0, 4) the eye lies along (3, 0, -4), just as the light does. N.H is then N.L = 0.8,
  // whose square is 0.64.
  EXPECT_TRUE(is(shade(state, {{-3, 0, 4, 1}, vertex.normal}).specular, {0.64f, 0, 0.32f, 0.25f}));
}

TEST(ReferenceModel, GeneratesCoordinates) {
  StateDescription state = four_textures_state();
  // The base state may bring matrices of its own; the numbers below hold for these two alone.
  state.world = state.view = IDENTITY_MATRIX;
  state.world.m[0][0] = 2;  // Stretching an object shrinks that component of its normals.
  state.stages[0].generation = CoordinateGeneration::NORMAL;
  state.stages[1].generation = CoordinateGeneration::POSITION;
  state.stages[2].generation = CoordinateGeneration::REFLECTION;
  state.stages[3].coordinate_set = 1;
  state.stages[3].transform = {{{0, 1, 0, 0}, {2, 0, 0, 0}, {0, 0, 1, 0}, {0.5f, 0, 0, 1}}};
  state.stages[3].transform_count = 2;
  Vertex vertex{{1.5f, 0, 4, 1}, {1.2f, 0.8f, 0, 1}};
  vertex.sets[1] = {0.25f, 1, 0, 1};

  const ShadedVertex shaded = shade(state, vertex);
  // The normal (1.2, 0.8, 0) becomes (0.6, 0.8, 0), as x is divided by the stretch of 2. Halving
  // it and adding 0.5 gives (0.8, 0.9, 0.5).
  EXPECT_TRUE(is(shaded.coordinates[0], {0.8f, 0.9f, 0.5f, 1}));
  EXPECT_TRUE(is(shaded.coordinates[1], {3, 0, 4, 1}));
  // R = (0.6, 0, 0.8) - 2 * 0.36 * (0.6, 0.8, 0)
  EXPECT_TRUE(is(shaded.coordinates[2], {0.584f, 0.212f, 0.9f, 1}));
  // The set (0.25, 1, 0, 1) gives x = 1 * 2 + 0.5 = 2.5 from rows 1 and 3, and y = 0.25 from row
  // 0.
  EXPECT_TRUE(is(shaded.coordinates[3], {2.5f, 0.25f, 0, 1}));

  // The directions are of unit length however long the normal.
  const Vertex long_normal{vertex.position, {3.6f, 2.4f, 0, 1}};
  // This normal is three times the first one, so it must be normalised after the transform to give
  // the same coordinates.
  EXPECT_TRUE(is(shade(state, long_normal).coordinates[0], shaded.coordinates[0]));
  EXPECT_TRUE(is(shade(state, long_normal).coordinates[2], shaded.coordinates[2]));

  // Without a count the matrix waits, for generated coordinates as for those of the vertex.
  state.stages[1].transform = state.stages[3].transform;
  state.stages[3].transform_count = 0;
  EXPECT_TRUE(is(shade(state, vertex).coordinates[1], {3, 0, 4, 1}));
  EXPECT_TRUE(is(shade(state, vertex).coordinates[3], {0.25f, 1, 0, 1}));
}

// The vertex has depth 4 and distance 5 from the eye. Linear fog gives (10 - 4) / 8 = 0.75 by
// depth and (10 - 5) / 8 = 0.625 by range. The exponential modes give e^-2 and e^-4. The last case
// asks for range with table fog and still gets the value by depth.
TEST(ReferenceModel, FogsByDepthOrRange) {
  const struct {
    RenderState kind;
    FogMode mode;
    bool range;
    float clear;
  } CASES[] = {
      {RenderState::FOG_VERTEX_MODE, FogMode::NONE, false, 0.2f},
      {RenderState::FOG_VERTEX_MODE, FogMode::LINEAR, false, 0.75f},
      {RenderState::FOG_VERTEX_MODE, FogMode::LINEAR, true, 0.625f},
      {RenderState::FOG_VERTEX_MODE, FogMode::EXPONENTIAL, false, 0.135335f},
      {RenderState::FOG_TABLE_MODE, FogMode::EXPONENTIAL_SQUARED, false, 0.018316f},
      {RenderState::FOG_TABLE_MODE, FogMode::LINEAR, true, 0.75f},
  };
  for (const auto& [kind, mode, range, clear] : CASES) {
    StateDescription state;
    state.projection = PERSPECTIVE_PROJECTION;
    state.render_states.set(RenderState::FOG_ENABLE, true);
    state.render_states.set(kind, mode);
    state.render_states.set(RenderState::RANGE_FOG_ENABLE, range);
    state.render_states.set(RenderState::FOG_START, 2.0f);
    state.render_states.set(RenderState::FOG_END, 10.0f);
    state.render_states.set(RenderState::FOG_DENSITY, 0.5f);
    state.render_states.set(RenderState::FOG_COLOUR, 0x0000ff00);
    Vertex vertex{{3, 0, 4, 1}};
    // With both fog modes at NONE, the fog factor is this specular alpha, which the first case
    // expects as 0.2.
    vertex.specular[3] = 0.2f;
    // An unfogged pixel is white and the fog is pure green, so red and blue show the factor
    // itself. Alpha moves towards the fog colour's alpha of 0 as well.
    EXPECT_TRUE(is(pixel(state, shade(state, vertex)), {clear, 1, clear, clear})) << to_string(state);
  }
}

// Operations on two arguments take 1 and 2, so SUBTRACT is texture minus diffuse, with green held
// at 0. Argument 0 enters with three arguments: MULTIPLY_ADD has red 0.2 + 0.5 * 0.25 = 0.325, and
// BLEND_BY_ARGUMENT has 0.2 * 0.5 + 0.8 * 0.25 = 0.3. DOT_PRODUCT centres its inputs on 0.5 and
// gives 4 * (0.5 * 0.25) = 0.5 in all lanes, alpha included.
TEST(ReferenceModel, CombinesAStage) {
  // Argument 0 is the factor (0.2, 0.4, 0.6, 0.8), 1 the texture (0.5, 0.25, 1, 0.75) and 2 the diffuse colour.
  ShadedVertex inputs;
  inputs.diffuse = {0.25f, 0.5f, 0.75f, 0.5f};
  inputs.coordinates[0] = FETCH_DEFAULT;
  const std::pair<StageOperation, Vector4> CASES[] = {
      {StageOperation::DISABLE, inputs.diffuse},
      {StageOperation::MODULATE_2X, {0.25f, 0.25f, 1, 0.75f}},
      {StageOperation::ADD_SIGNED, {0.25f, 0.25f, 1, 0.75f}},
      {StageOperation::SUBTRACT, {0.25f, 0, 0.25f, 0.25f}},
      {StageOperation::ADD_SMOOTH, {0.625f, 0.625f, 1, 0.875f}},
      {StageOperation::BLEND_DIFFUSE_ALPHA, {0.375f, 0.375f, 0.875f, 0.625f}},
      {StageOperation::BLEND_TEXTURE_ALPHA, {0.4375f, 0.3125f, 0.9375f, 0.6875f}},
      {StageOperation::BLEND_FACTOR_ALPHA, {0.45f, 0.3f, 0.95f, 0.7f}},
      {StageOperation::BLEND_TEXTURE_ALPHA_PREMULTIPLIED, {0.5625f, 0.375f, 1, 0.875f}},
      {StageOperation::DOT_PRODUCT, {0.5f, 0.5f, 0.5f, 0.5f}},
      {StageOperation::MULTIPLY_ADD, {0.325f, 0.525f, 1, 1}},
      {StageOperation::BLEND_BY_ARGUMENT, {0.3f, 0.4f, 0.9f, 0.7f}},
  };
  for (const auto& [operation, expected] : CASES) {
    StateDescription state;
    state.render_states.set(RenderState::TEXTURE_FACTOR, 0xcc336699);
    TextureStage& stage = state.stages[0];
    stage.has_texture = true;
    // Colour and alpha share one combiner, so one expected vector checks both. CURRENT is the
    // diffuse colour here because no stage comes before this one.
    stage.colour =
        stage.alpha = {operation, {ArgumentSource::FACTOR, ArgumentSource::TEXTURE, ArgumentSource::CURRENT}};
    EXPECT_TRUE(is(pixel(state, inputs), expected)) << to_string(state);
  }
}

}  // namespace
}  // namespace tessu::test
