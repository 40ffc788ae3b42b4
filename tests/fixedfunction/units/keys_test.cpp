/*
 * Checks the path from a state description to the keys and constants of its programs. Analysis
 * first works out which stages take part and what they read; the keys are built from that, and the
 * constant layout and values from the keys and the state. Because analysis leaves its findings in
 * the pipeline state, which the next draw inherits, several tests run it on a used state and
 * compare the outcome with that of a fresh one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fixedfunction/pixel/constants.h"
#include "fixedfunction/vertex/constants.h"
#include "tests/fixedfunction/units/states.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::fft {
namespace {

using Operation = StageOperation;
using test::analysed;
using test::combiner;
using test::StateDescription;

constexpr auto DIFFUSE = ArgumentSource::DIFFUSE, CURRENT = ArgumentSource::CURRENT, TEXTURE = ArgumentSource::TEXTURE,
               FACTOR = ArgumentSource::FACTOR, SPECULAR = ArgumentSource::SPECULAR;

// Compares raw bytes, padding included, so two keys with equal fields are the same here only if
// their padding is equal too.
template <typename Key>
bool same(const Key& a, const Key& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string flags_of(const StageUsage& usage) {
  return std::string(usage.active ? "active" : "idle") + (usage.reads_texture ? " texture" : "") +
         (usage.reads_diffuse ? " diffuse" : "") + (usage.reads_specular ? " specular" : "");
}

// Stage 2 is the first to take part: the stages before it drop out for want of a texture, which does not end the
// cascade as a disabled colour would.
StateDescription cascade_from_stage_2() {
  StateDescription description;
  for (uint32_t stage = 0; stage < 2; ++stage) description.stages[stage].colour.operation = Operation::MODULATE;
  return description;
}

TEST(StageUsage, CoversAllThatTheCodeReads) {
  // Its second argument names a texture that the stage lacks. The stage stays active all the same,
  // because SELECT_ARGUMENT_1 does not read that argument.
  const Combiner factor = combiner(Operation::SELECT_ARGUMENT_1, FACTOR, TEXTURE);
  const struct {
    Combiner colour, alpha;
    bool has_texture;
    const char* expected;
  } cases[] = {
      {factor, factor, false, "active"},
      {combiner(Operation::BLEND_DIFFUSE_ALPHA, FACTOR, FACTOR), factor, false, "active diffuse"},
      {factor, combiner(Operation::BLEND_TEXTURE_ALPHA_PREMULTIPLIED, FACTOR, SPECULAR), true,
       "active texture specular"},
      {factor, combiner(Operation::BLEND_TEXTURE_ALPHA, FACTOR, FACTOR), false, "idle"},
      {factor, combiner(Operation::DISABLE, SPECULAR), false, "active specular"},
      {factor, combiner(Operation::DISABLE, TEXTURE), true, "active texture"},
      {factor, combiner(Operation::DISABLE, TEXTURE), false, "active diffuse"},
      {combiner(Operation::SELECT_ARGUMENT_2, TEXTURE, CURRENT), factor, false, "active diffuse"},
      {combiner(Operation::DISABLE, SPECULAR), combiner(Operation::DISABLE, SPECULAR), true, "idle"},
      {{}, {}, true, "idle"},
  };
  // The operation counts as well as its arguments: BLEND_DIFFUSE_ALPHA reads the diffuse colour
  // with both arguments set to the factor. A disabled alpha still reads its first argument; if
  // that is a texture the stage lacks, the current colour stands in, which is the diffuse colour
  // for the first active stage. BLEND_TEXTURE_ALPHA without a texture instead makes the stage
  // idle, and so does a disabled colour, whatever the alpha says.
  for (const auto& row : cases) {
    StateDescription description = cascade_from_stage_2();
    TextureStage& first_active = description.stages[2];
    first_active.colour = row.colour;
    first_active.alpha = row.alpha;
    first_active.has_texture = row.has_texture;
    EXPECT_EQ(flags_of(analysed(description).stages[2].usage), row.expected) << "case " << &row - cases;
  }
}

TEST(StageUsage, ADisabledColourEndsTheCascadeOfADrawAndOfProcessing) {
  StateDescription description;
  for (TextureStage& stage : description.stages) {
    test::modulate_texture(stage);
    stage.transform_count = 2;
  }
  // Stage 1 ends the cascade even though its alpha selects a texture that is present. The stages
  // after it are set up to modulate and must still come out idle, without coordinates in the
  // vertex key.
  description.stages[1].colour.operation = Operation::DISABLE;
  description.stages[1].alpha = combiner(Operation::SELECT_ARGUMENT_1, TEXTURE);
  // Processing samples nothing: there a stage takes part without its texture.
  description.stages[0].has_texture = false;
  for (const bool processing : {false, true}) {
    description.processing = {processing, false, VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_set(2)};
    const PipelineState analysis = analysed(description);
    // Stage 0 has lost its texture, so it is idle for a draw and active for processing.
    EXPECT_EQ(analysis.stages[0].usage.active, processing);
    const VertexProgramKey vertex = build_vertex_key(analysis);
    for (uint32_t stage = 1; stage < STAGE_COUNT; ++stage) {
      EXPECT_EQ(flags_of(analysis.stages[stage].usage), "idle") << stage;
      EXPECT_FALSE(vertex.stages[stage].has_coordinates) << stage;
    }
  }
  description.stages[0].has_texture = true;
  description.processing = {};
  EXPECT_EQ(build_pixel_key(analysed(description)).active_stages, 1);
}

TEST(StageUsage, AnOperationThatIsNotOfferedKeepsTheLastArithmetic) {
  constexpr Operation NOT_OFFERED{18};
  PipelineState state = test::pipeline_state_of({});
  // Each call works on the same state, so the formula left by one call is what the next one finds.
  // The order of the calls below is therefore part of the test.
  const auto formula_after = [&](Operation operation, StageArgument first) {
    state.stages[0].colour = combiner(operation, first, SPECULAR);
    analyse_stages(state);
    return state.stages[0].usage.formulas.colour;
  };
  // With no earlier arithmetic to keep, the operation acts as SELECT_ARGUMENT_1.
  const StageFormula never_set = formula_after(NOT_OFFERED, FACTOR);
  EXPECT_TRUE(same(never_set, formula_after(Operation::SELECT_ARGUMENT_1, FACTOR)));

  const StageFormula modulate = formula_after(Operation::MODULATE_2X, DIFFUSE);
  // The operation is kept but the arguments are not: after MODULATE_2X with the factor, the
  // unoffered operation with DIFFUSE gives MODULATE_2X of the diffuse colour. The DISABLE in
  // between must not replace the kept operation.
  formula_after(Operation::MODULATE_2X, FACTOR);
  formula_after(Operation::DISABLE, FACTOR);
  EXPECT_TRUE(same(formula_after(NOT_OFFERED, DIFFUSE), modulate));
}

TEST(Keys, DependOnTheCurrentStateOnly) {
  test::Random random(1);
  PipelineState previous;
  for (int round = 0; round < 300; ++round) {
    const StateDescription description = test::random_state(random);
    PipelineState used = test::pipeline_state_of(description);
    // Hands over what the last round's analysis left, as consecutive draws do. A key that picked
    // up any of it would differ from the fresh one below.
    for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) used.stages[stage].usage = previous.stages[stage].usage;
    analyse_stages(used);
    previous = used;

    const PipelineState fresh = analysed(description);
    ASSERT_TRUE(same(build_pixel_key(used), build_pixel_key(fresh))) << test::to_string(description);
    ASSERT_TRUE(same(build_vertex_key(used), build_vertex_key(fresh))) << test::to_string(description);
  }
}

TEST(Keys, AContextIsUnlitUntilALightingStateIsSet) {
  PipelineState state;
  EXPECT_FALSE(build_vertex_key(state).lit);
  // Marking the state dirty is enough to make the key lit, with no render state changed in
  // between. The key thus depends on the dirty bit as well as on the lighting value.
  state.dirty.set(Dirty::LIGHTING);
  EXPECT_TRUE(build_vertex_key(state).lit);
}

// Whatever the vertex pipeline would do, such a vertex has been through it: its program is that of a plain state.
TEST(Keys, OfAVertexOnTheScreenAlreadyLeaveOutLightingFogModesAndGeneration) {
  StateDescription plain;
  plain.vertex_format = VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse().with_specular().with_set(2);
  plain.render_states.set(RenderState::FOG_ENABLE, true);
  test::modulate_texture(plain.stages[0]);
  // Starts as a copy, so the two states differ just in what is set from here on, and equal keys
  // show that none of it got through.
  StateDescription full = plain;
  full.render_states.set(RenderState::LIGHTING, true);
  full.render_states.set(RenderState::LOCAL_VIEWER, true);
  full.render_states.set(RenderState::RANGE_FOG_ENABLE, true);
  full.enabled_lights = 3;
  full.lights[1].type = LightType::POINT;
  full.stages[0].generation = CoordinateGeneration::REFLECTION;
  for (const FogMode mode : {FogMode::EXPONENTIAL, FogMode::EXPONENTIAL_SQUARED, FogMode::LINEAR}) {
    full.render_states.set(RenderState::FOG_VERTEX_MODE, mode);
    EXPECT_TRUE(same(build_vertex_key(analysed(full)), build_vertex_key(analysed(plain)))) << static_cast<int>(mode);
  }
}

TEST(Keys, BothProgramsAgreeOnTheFog) {
  // With both modes at 0 the fog is still of the vertex kind, its factor coming from the specular
  // alpha. Setting both modes at once gives no fog, and neither does the unknown mode 4 in either
  // place. The modes are plain numbers here so that such a value can be set.
  const struct {
    uint32_t vertex_mode, table_mode;
    FogKind expected;
  } cases[] = {{0, 0, FogKind::VERTEX}, {3, 0, FogKind::VERTEX}, {0, 3, FogKind::TABLE},
               {1, 1, FogKind::NONE},   {4, 0, FogKind::NONE},   {0, 4, FogKind::NONE}};
  for (const auto& row : cases) {
    StateDescription description;
    description.render_states.set(RenderState::FOG_ENABLE, true);
    description.render_states.set(RenderState::FOG_VERTEX_MODE, row.vertex_mode);
    description.render_states.set(RenderState::FOG_TABLE_MODE, row.table_mode);
    EXPECT_TRUE(build_vertex_key(analysed(description)).fog.kind == row.expected) << "case " << &row - cases;
    EXPECT_TRUE(build_pixel_key(analysed(description)).fog.kind == row.expected) << "case " << &row - cases;
  }
}

TEST(Keys, ProcessedValuesGoToTheirOwnAttributes) {
  StateDescription description;
  description.vertex_format = VertexFormat(PositionKind::FLOAT).with_specular().with_set(2);
  description.processing = {
      true, false,
      VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse().with_specular().with_set(3).with_set(1)};
  for (const int stage : {0, 1}) {
    test::modulate_texture(description.stages[stage]);
    description.stages[stage].transform_count = 2;
  }
  // The slots follow the target format. Specular stands at 2, so the place before it stays
  // reserved for diffuse, which is not written because the source vertex has none. Set 0 has three
  // components and takes slots 3 to 5, which puts set 1 at 6. The streamed count is the smaller of
  // the set's size and the transform count: 2 of 3 for stage 0, and 1 for stage 1 although its
  // transform gives 2.
  const VertexProgramKey key = build_vertex_key(analysed(description));
  const std::vector<int> slots = {key.stream.diffuse_slot,      key.stream.specular_slot, key.stages[0].first_slot,
                                  key.stages[0].streamed_count, key.stages[1].first_slot, key.stages[1].streamed_count};
  EXPECT_EQ(slots, (std::vector<int>{StreamKey::NOT_WRITTEN, 2, 3, 2, 6, 1}));
}

TEST(Constants, TheLargestProgramFillsTheLayout) {
  // The largest state must fill the entries exactly. A constant added to the layout changes these
  // numbers, and MAX_ENTRIES has to grow with it.
  const VertexConstantLayout layout = layout_vertex_constants(build_vertex_key(analysed(test::largest_state())));
  EXPECT_EQ(layout.register_count(), 93);
  EXPECT_EQ(layout.end() - layout.begin(), VertexConstantLayout::MAX_ENTRIES);
}

TEST(Constants, ASingularWorldViewLeavesNormalsAsTheyAre) {
  StateDescription description;
  description.render_states.set(RenderState::LIGHTING, true);
  // A zero scale in y leaves the matrix without an inverse, so the normal matrix falls back to the
  // identity.
  description.world.m[1][1] = 0;
  const PipelineState state = analysed(description);
  const VertexConstantLayout layout = layout_vertex_constants(build_vertex_key(state));
  Matrix normal_matrix;
  // Copies the matrix out within one statement, because the computed constants are a temporary
  // that is gone when the statement ends. The next test reads its pointer later and so keeps the
  // constants in a variable.
  std::memcpy(&normal_matrix,
              compute_vertex_constants(layout, state).lanes_of(layout.register_of(VertexConstant::NORMAL_MATRIX)),
              sizeof normal_matrix);
  EXPECT_TRUE(is_identity_matrix(normal_matrix));
}

TEST(Constants, ADirectionalLightWithoutADirectionPointsNowhere) {
  StateDescription description;
  description.render_states.set(RenderState::LIGHTING, true);
  description.lights[0].type = LightType::DIRECTIONAL;
  description.enabled_lights = 1;
  const PipelineState state = analysed(description);
  const VertexConstantLayout layout = layout_vertex_constants(build_vertex_key(state));
  const VertexConstants values = compute_vertex_constants(layout, state);
  // The direction has length zero, and dividing by that length would give NaN. All four lanes must
  // come out as 0 instead.
  const float* direction = values.lanes_of(layout.register_of(VertexConstant::LIGHT_DIRECTION));
  EXPECT_EQ(std::vector<float>(direction, direction + 4), std::vector<float>(4, 0));
}

TEST(Constants, ThePixelCountCoversTheHighestFactor) {
  StateDescription description = cascade_from_stage_2();
  description.stages[2].colour = combiner(Operation::SELECT_ARGUMENT_1, FACTOR);
  // The factor of stage 2 sits in register 2, so the count is 3 even though stages 0 and 1 use no
  // factor. It measures the highest register plus one, not the number of constants in use. Fog
  // takes registers beyond the factors and raises it to 6.
  EXPECT_EQ(assign_pixel_constants(build_pixel_key(analysed(description))).register_count, 3);
  description.render_states.set(RenderState::FOG_ENABLE, true);
  EXPECT_EQ(assign_pixel_constants(build_pixel_key(analysed(description))).register_count, 6);
}

}  // namespace
}  // namespace tessu::fft
