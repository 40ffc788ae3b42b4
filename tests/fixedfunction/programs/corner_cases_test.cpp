// States in which a wrong picture is easy to come by, and those that the seeded states leave out.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fixedfunction/programs/comparison.h"
#include "tests/models/fixedfunction/typical_states.h"
#include "tests/models/tokens/interpreter.h"

namespace tessu::test {
namespace {

using Operation = StageOperation;
using Source = ArgumentSource;

constexpr Vertex VERTEX = {{0.5f, -0.25f, 4, 1}, {0.6f, 0, -0.8f, 1}, {0.2f, 0.4f, 0.6f, 0.8f}};

// Compares the pixel with a colour worked out by hand, so the reference model has no part in it.
// The vertex program runs only to supply the pixel's inputs.
testing::AssertionResult draws(const GeneratedPrograms& programs, const Vertex& vertex, const Vector4& colour) {
  const Interpretation run = interpret(programs.vertex.tokens, programs.vertex_environment(vertex));
  return gives(programs.pixel.tokens, programs.pixel_environment(run.results),
               {{{{Slot::Usage::PIXEL_COLOUR}, lanes_of(colour)}}});
}

testing::AssertionResult draws(const StateDescription& state, const Vertex& vertex, const Vector4& colour) {
  return draws(GeneratedPrograms(state), vertex, colour) << to_string(state);
}

StateDescription coloured_state() {
  StateDescription state;
  state.vertex_format = VertexFormat().with_normal().with_diffuse();
  // Red with an alpha of 0x33 / 255 = 0.2, which is the factor (1, 0, 0, 0.2) in the expected
  // colours below.
  state.render_states.set(RenderState::TEXTURE_FACTOR, 0x33ff0000);
  return state;
}

void set_table_fog(StateDescription& state, FogMode mode) {
  state.render_states.set(RenderState::FOG_ENABLE, true);
  state.render_states.set(RenderState::FOG_TABLE_MODE, mode);
  state.render_states.set(RenderState::FOG_END, 10.0f);
}

TEST(Matrices, MeanTheSameInEitherNumberFormat) {
  StateDescription in_floats = point_lights_state(2);
  // One point light and one directional light, so that both kinds are covered by the same state.
  in_floats.lights[1].type = LightType::DIRECTIONAL;
  in_floats.projection = PARALLEL_PROJECTION;
  in_floats.projection.m[2][3] = -0.0f;  // 16.16 has only the one zero.
  set_table_fog(in_floats, FogMode::LINEAR);
  // Copied once all other changes are made, so that the two states differ in their number formats
  // alone.
  StateDescription in_fixed = in_floats;
  in_fixed.formats = {Format::FIXED, Format::FIXED, Format::FIXED};

  const GeneratedPrograms floats(in_floats);
  const GeneratedPrograms fixed(in_fixed);
  EXPECT_EQ(fixed.vertex.tokens, floats.vertex.tokens);
  EXPECT_EQ(fixed.vertex.constants, floats.vertex.constants);
  EXPECT_EQ(fixed.pixel.tokens, floats.pixel.tokens);
}

TEST(Matrices, CarryNormalsWhateverTheirInverse) {
  const float c = std::cos(0.7f);
  const float s = std::sin(0.7f);
  // The first matrix turns by 0.7 radians and scales its rows by 3, 0.3 and 1, so a normal cannot
  // simply go through it like a position. The second flattens the y axis, which makes its
  // determinant 0.
  const Matrix WORLDS[] = {
      {{{3 * c, 0, -3 * s, 0}, {0, 0.3f, 0, 0}, {s, 0, c, 0}, {-2, 0.1f, 0.7f, 1}}},  // Not exact in 16.16.
      {{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}},                     // There is none.
  };
  for (const Matrix& world : WORLDS) {
    StateDescription state = point_lights_state(LIGHT_COUNT);
    state.world = world;
    state.view = IDENTITY_MATRIX;
    EXPECT_TRUE(matches_model(GeneratedPrograms(state), VERTEX)) << to_string(state);
  }
}

TEST(Lighting, GivesAVertexWithoutANormalAmbientLightAlone) {
  StateDescription state = point_lights_state(1);
  state.vertex_format = VertexFormat();
  // The ambient light is (1, 0.4, 0), since 0x66 / 255 = 0.4. The expected colour is half of that,
  // with nothing added by the light itself.
  state.render_states.set(RenderState::AMBIENT, 0x00ff6600);
  state.lights[0].ambient = {};
  // Anything to the power of 0 is 1, so a highlight that was wrongly computed without a normal
  // would show at full strength.
  state.material.power = 0;
  EXPECT_TRUE(draws(state, {VERTEX.position}, {0.5f, 0.2f, 0, 1}));
}

// Lit from the side, N . L is exactly 0, and the highlight still counts: the branch asks for N . L >= 0.
TEST(Lighting, HighlightsASurfaceThatALightGrazes) {
  StateDescription state;
  state.vertex_format = VertexFormat().with_normal();
  state.render_states.set(RenderState::LIGHTING, true);
  state.render_states.set(RenderState::SPECULAR_ENABLE, true);
  state.material = {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}, 2};
  state.lights[0] = {LightType::DIRECTIONAL, {}, {1, 0.5f, 0, 1}, {}, {}, {1, 0, 0}, 0, {}};
  state.enabled_lights = 1;
  // H is along (-1, 0, -1), so (N . H)^2 = 0.5.
  const Vertex facing_the_eye = {{0, 0, 0.5f, 1}, {0, 0, -1, 0}};
  // The light's specular colour (1, 0.5, 0) times 0.5 gives (0.5, 0.25, 0). The diffuse colour is
  // black and adds only its alpha of 1.
  EXPECT_TRUE(draws(state, facing_the_eye, {0.5f, 0.25f, 0, 1}));
  EXPECT_TRUE(matches_model(GeneratedPrograms(state), facing_the_eye));
}

// The pixel program adds the specular colour unclamped, and a stage may read either colour.
TEST(Lighting, LeavesBothColoursWithinOneWhereverTheLightsAddUp) {
  StateDescription state;
  state.vertex_format = VertexFormat().with_normal();
  state.render_states.set(RenderState::LIGHTING, true);
  state.render_states.set(RenderState::SPECULAR_ENABLE, true);
  // Two white lights double these values: 0.9 becomes 1.8 and must be cut to 1, while 0.25 becomes
  // 0.5 and must pass unchanged. The alphas of 1.5 and 2 are already above one before any light is
  // added.
  state.material = {{0.9f, 0.25f, 0.9f, 1.5f}, {}, {0.9f, 0.25f, 0.9f, 2}, 8};
  const LightRecord white = {LightType::DIRECTIONAL, {1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, {0, 0, 1}, 0, {}};
  state.lights[0] = state.lights[1] = white;
  state.enabled_lights = 0b11;
  // Facing both lights and the eye, so that N . L and N . H are 1.
  const Vertex facing_the_eye = {{0, 0, 0.5f, 1}, {0, 0, -1, 0}};

  const GeneratedPrograms programs(state);
  Results expected;
  expected.outputs[{Slot::Usage::COLOUR, 0}] = lanes_of(Vector4{1, 0.5f, 1, 1});
  expected.outputs[{Slot::Usage::COLOUR, 1}] = lanes_of(Vector4{1, 0.5f, 1, 1});
  // Looks at the outputs of the vertex program themselves, since that is where both colours have
  // to be within range.
  EXPECT_TRUE(gives(programs.vertex.tokens, programs.vertex_environment(facing_the_eye), expected));
}

TEST(TableFog, ThickensWithDistance) {
  StateDescription state;
  state.projection = PERSPECTIVE_PROJECTION;
  set_table_fog(state, FogMode::LINEAR);
  // Fog that ends at 10 leaves (10 - 2) / 10 = 0.8 of the colour at distance 2, and 0.2 at
  // distance 8.
  EXPECT_TRUE(draws(state, {{0, 0, 2, 1}}, {0.8f, 0.8f, 0.8f, 0.8f}));
  EXPECT_TRUE(draws(state, {{0, 0, 8, 1}}, {0.2f, 0.2f, 0.2f, 0.2f}));

  state.vertex_format = VertexFormat(PositionKind::TRANSFORMED_FLOAT);
  // A transformed vertex carries 1 / w, so 1 / 8 stands for distance 8 and must give the same fog
  // as the vertex above.
  EXPECT_TRUE(draws(state, {{20, 30, 0.5f, 1.0f / 8}}, {0.2f, 0.2f, 0.2f, 0.2f}));
}

TEST(TableFog, OfAnUnknownModeIsNoFog) {
  StateDescription state = coloured_state();
  set_table_fog(state, FogMode{7});
  EXPECT_TRUE(draws(state, VERTEX, VERTEX.diffuse));
}

TEST(Stages, SampleGeneratedDirectionsBetweenZeroAndOne) {
  StateDescription state = coloured_state();
  TextureStage& stage = state.stages[0];
  stage.colour.operation = Operation::SELECT_ARGUMENT_1;
  stage.has_texture = true;
  stage.generation = CoordinateGeneration::NORMAL;
  // Directions are mapped from -1..1 to 0..1. The normal's 0.6 becomes 0.6 * 0.5 + 0.5 = 0.8, and
  // its 0 becomes 0.5.
  EXPECT_TRUE(draws(state, VERTEX, smooth_texture(0, 0.8f, 0.5f)));

  // From straight ahead, the sight line leaves along (0.96, 0, -0.28).
  stage.generation = CoordinateGeneration::REFLECTION;
  // The sight line I = (0, 0, 1) is reflected as I - 2 (I . N) N = (0, 0, 1) + 1.6 * (0.6, 0,
  // -0.8). The 0.96 is then mapped to 0.98.
  EXPECT_TRUE(draws(state, {{0, 0, 4, 1}, VERTEX.normal}, smooth_texture(0, 0.98f, 0.5f)));
}

TEST(Stages, GetAllThatTheyRead) {
  const auto half = [](Operation operation, StageArgument first, StageArgument second = Source::FACTOR) {
    return Combiner{operation, {Source::FACTOR, first, second}};
  };
  const Combiner factor = half(Operation::SELECT_ARGUMENT_1, Source::FACTOR);
  // The complement of the factor, (0, 1, 1) with an alpha of 0.8.
  const StageArgument cyan(Source::FACTOR, StageArgument::COMPLEMENT);
  const float texture_alpha = smooth_texture(2, 0, 0)[3];
  // The diffuse blend weighs cyan by the diffuse alpha: 0.8 * (0, 1, 1) + 0.2 * (1, 0, 0) = (0.2,
  // 0.8, 0.8). In the first active stage, current is the diffuse colour, so adding the factor
  // gives (1.2, 0.4, 0.6), with red cut to 1. A disabled alpha half still passes on the texture's
  // alpha if there is a texture. If an enabled half lacks its texture, the whole stage drops out
  // and the diffuse colour is left.
  const struct {
    const char* what;
    Combiner colour, alpha;
    bool has_texture;
    Vector4 expected;
  } CASES[] = {
      {"the factor of a later stage alone", factor, factor, false, {1, 0, 0, 0.2f}},
      {"the diffuse alpha of a blend",
       half(Operation::BLEND_DIFFUSE_ALPHA, cyan),
       factor,
       false,
       {0.2f, 0.8f, 0.8f, 0.2f}},
      {"current in the first active stage",
       half(Operation::ADD, Source::CURRENT),
       factor,
       false,
       {1, 0.4f, 0.6f, 0.2f}},
      {"diffuse in a disabled half", factor, half(Operation::DISABLE, Source::DIFFUSE), false, {1, 0, 0, 0.8f}},
      {"a texture in a disabled half",
       factor,
       half(Operation::DISABLE, Source::TEXTURE),
       true,
       {1, 0, 0, texture_alpha}},
      {"no texture in a disabled half", factor, half(Operation::DISABLE, Source::TEXTURE), false, {1, 0, 0, 0.8f}},
      {"no texture in an enabled half", factor, half(Operation::ADD, Source::TEXTURE), false, VERTEX.diffuse},
      {"a half that was never set", factor, {}, false, {1, 0, 0, 0.8f}},
  };
  for (const auto& [what, colour, alpha, has_texture, expected] : CASES) {
    StateDescription state = coloured_state();
    state.stages[2].colour = colour;
    state.stages[2].alpha = alpha;
    state.stages[2].has_texture = has_texture;
    state.stages[3].colour = state.stages[3].alpha = {};  // A stage that was never set takes no part.
    // Those before it drop out for want of a texture, which does not end the cascade as a disabled colour would.
    for (uint32_t earlier = 0; earlier < 2; ++earlier) state.stages[earlier].colour.operation = Operation::MODULATE;
    // The program is held against the colour in the table and then against the model, so the table
    // checks the model as well.
    EXPECT_TRUE(draws(state, VERTEX, expected)) << what;
    EXPECT_TRUE(matches_model(GeneratedPrograms(state), VERTEX)) << what;
  }
}

TEST(Stages, KeepTheirOperationWhenGivenOneThatIsNotOffered) {
  StateDescription description = coloured_state();
  TextureStage& stage = description.stages[0];
  stage.colour = stage.alpha = {Operation::MODULATE_2X, {Source::DIFFUSE, Source::DIFFUSE, Source::FACTOR}};
  // The operations are changed on the finished pipeline state, after the description has been
  // turned into one with a valid operation in both halves.
  PipelineState state = GeneratedPrograms(description).state;
  state.stages[0].colour.operation = Operation{18};
  state.stages[0].alpha.operation = Operation::DOT_PRODUCT;
  // Both halves still double the product of diffuse and factor: red is 2 * 0.2 * 1 = 0.4 and alpha
  // is 2 * 0.8 * 0.2 = 0.32.
  EXPECT_TRUE(draws(GeneratedPrograms(state), VERTEX, {0.4f, 0, 0, 0.32f}));
}

}  // namespace
}  // namespace tessu::test
