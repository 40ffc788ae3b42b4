// From commands to pixels: the picture is the reference model's, and depends on the current state alone. Every draw
// also runs the position-only variant, which must put each vertex where the main program does.
#include <algorithm>

#include "platform/host/paintwren/context.h"
#include "platform/host/paintwren/draw/gpu_program.h"
#include "tests/driver/drawing/canvas.h"
#include "tests/driver/drawing/triangle_model.h"
#include "tests/models/execution/seeds.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::test {
namespace {

using namespace host;

// A braced list evaluates its elements from left to right, so a seed yields the same three corners
// everywhere; as arguments of an ordinary call their order would be open.
std::vector<Vertex> random_corners(Random& random, const StateDescription& state) {
  return {random_vertex(random, state), random_vertex(random, state), random_vertex(random, state)};
}

StateDescription on_canvas(StateDescription state) {
  state.viewport = {0, 0, Canvas::SIZE, Canvas::SIZE, 0, 1};
  return state;
}

class Pictures : public HostTest {
 protected:
  // The corners come out of the same generator that the caller used for the state, and the very
  // same ones go to the driver and to the model. `compared` keeps adding up over all calls within
  // a test.
  testing::AssertionResult draws_as_modelled(const StateDescription& state, Random& random) {
    const std::vector<Vertex> corners = random_corners(random, state);
    return shows_triangle(canvas.draw_triangle(state, corners), state, corners, compared);
  }

  // Declared before the canvas, which is built on it and so must also be destroyed first.
  Driver driver;
  Canvas canvas{driver};
  int compared = 0;
};

class SeededPictures : public Pictures, public testing::WithParamInterface<int> {};

TEST_P(SeededPictures, AreTheModels) {
  constexpr int COUNT = 24;
  // Parameter 3 asks for 24 seeds from 72 on. The loop takes its bounds from `seeds` rather than
  // from COUNT, because a repeated failure may narrow them to a single seed.
  const Seeds seeds(GetParam() * COUNT, COUNT);
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    Random random(seed);
    EXPECT_TRUE(draws_as_modelled(random_draw_state(random), random));
    // The expectation above has reported the pixel by now. This stops at the first bad seed and
    // adds how to run it again.
    ASSERT_FALSE(HasFailure()) << command_to_repeat(seed);
  }
  // A single one, as when a failure is repeated, may well be a sliver.
  EXPECT_TRUE(seeds.count == 1 || compared > seeds.count) << "the triangles cover next to nothing";
}

INSTANTIATE_TEST_SUITE_P(, SeededPictures, testing::Range(0, 4));

TEST_F(Pictures, OfTypicalStatesAreTheModelsAndAllocateNothingTheSecondTime) {
  Random random(0);
  // This first pass also warms up the canvas: each state has been drawn once before the second
  // pass starts counting heap requests.
  for (const auto& [name, state] : typical_states()) EXPECT_TRUE(draws_as_modelled(on_canvas(state), random)) << name;

  for (const auto& [name, state] : typical_states()) {
    // Set up before the count is taken, since building corners and buffers may allocate. Only the
    // draw and its submission are measured.
    canvas.set_up(on_canvas(state), random_corners(random, on_canvas(state)));
    const size_t requests = heap_requests();
    canvas.draw(PrimitiveType::TRIANGLE_LIST, 0, 1);
    EXPECT_EQ(canvas.submit(), Result::OK);
    EXPECT_EQ(heap_requests(), requests) << name;
  }
}

TEST_F(Pictures, HaveAPositionOnlyVariantForEachKindOfTransform) {
  Random random(0);
  // The sprite comes back at the end, so a variant is also looked for on returning to a kind of
  // transform after others were in use.
  for (const StateDescription& state : {sprite_state(), StateDescription(), point_lights_state(1), sprite_state()}) {
    EXPECT_TRUE(draws_as_modelled(on_canvas(state), random));
    EXPECT_TRUE(live_contexts().back()->bindings.program->binary(PwShaderType::POSITION_ONLY).is_present());
  }
}

// A triangle in a random state, with random settings too of what the reference model leaves out.
Image draw_seeded(Canvas& canvas, uint64_t seed) {
  Random random(seed);
  const auto any = [&](auto first, auto last) { return random.between(number_of(first), number_of(last)); };
  // The settings from here to the end of the loop are written on every call, whatever the seed, so
  // nothing that an earlier seed chose for them survives on a reused canvas. The tests below that
  // draw several seeds on one canvas rely on this.
  canvas.set(RenderState::SHADE_MODE, any(ShadeMode::FLAT, ShadeMode::GOURAUD));
  canvas.set(RenderState::FILL_MODE, random.chance(20) ? FillMode::WIREFRAME : FillMode::SOLID);
  canvas.set(RenderState::COLOUR_WRITE_ENABLE, random.between(WRITE_RED, WRITE_ALL_CHANNELS));
  canvas.set(RenderState::ALPHA_TEST_ENABLE, random.chance(20));
  canvas.set(RenderState::ALPHA_FUNCTION, any(CompareFunction::LESS, CompareFunction::ALWAYS));
  canvas.set(RenderState::ALPHA_REFERENCE, random.below(256));
  canvas.set(RenderState::BLEND_ENABLE, random.chance(30));
  canvas.set(RenderState::SOURCE_BLEND, any(Blend::ONE, Blend::SOURCE_ALPHA_SATURATE));
  canvas.set(RenderState::DESTINATION_BLEND, any(Blend::ZERO, Blend::INVERSE_DESTINATION_COLOUR));
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    canvas.set(RenderState{number_of(RenderState::WRAP_0) + stage}, random.below(4));
    canvas.set(stage, StageState::ADDRESS_U, any(AddressMode::WRAP, AddressMode::CLAMP));
    canvas.set(stage, StageState::MAGNIFY_FILTER, any(Filter::POINT, Filter::LINEAR));
  }
  const StateDescription state = random_draw_state(random);
  return canvas.draw_triangle(state, random_corners(random, state));
}

// The canvas lives for this one picture, which therefore has no history to depend on.
Image draw_seeded_afresh(const Driver& driver, uint64_t seed) {
  Canvas fresh(driver);
  return draw_seeded(fresh, seed);
}

TEST_F(Pictures, OfTwoInterleavedContextsAreThoseOfFreshOnes) {
  constexpr int STATES = 10;
  std::vector<Image> expected;
  for (int seed = 0; seed < STATES; ++seed) expected.push_back(draw_seeded_afresh(driver, seed));

  Canvas other(driver);
  Random random(0);
  // 60 steps over 10 seeds bring each seed back about six times on average, on either canvas and
  // after varying predecessors. A setting that leaked from one draw or context into another would
  // change a picture.
  for (int step = 0; step < 6 * STATES; ++step) {
    const int seed = random.below(STATES);
    ASSERT_TRUE(draw_seeded(random.chance(50) ? canvas : other, seed) == expected[seed]) << "step " << step;
  }
}

// Each number gives another pixel program: its octal digits are the arguments of the first stage.
void set_numbered_stage(Canvas& canvas, uint32_t number) {
  const auto argument = [&](int place) {
    // The digit keeps its higher bits, but only the lowest three are read. Number 21 is 25 in
    // octal: place 0 gives 5, the factor with twice COMPLEMENT, and place 1 gives 2, the diffuse
    // colour with COMPLEMENT once.
    const uint32_t digit = number >> 3 * place;
    return StageArgument(digit & 1 ? ArgumentSource::FACTOR : ArgumentSource::DIFFUSE,
                         (digit >> 1 & 3) * StageArgument::COMPLEMENT);
  };
  canvas.set_colour_rule(0, {StageOperation::MULTIPLY_ADD, argument(0), argument(1), argument(2)});
  // Three digits tell only 512 programs apart. The fourth goes to the alpha rule and raises that
  // to 4096, enough for the 1040 that the flushing test needs.
  canvas.set_alpha_rule(0, {StageOperation::SELECT_ARGUMENT_1, argument(3)});
}

// Enough pixel programs to fill their cache, and enough sets of lights to make the vertex cache grow.
TEST_F(Pictures, AreTheSameAfterTheCachesHaveGrownAndBeenFlushed) {
  constexpr uint64_t SEEN_BEFORE = 1, NEW = 2;
  constexpr uint32_t PIXEL_PROGRAMS = 1040;
  constexpr uint32_t LIGHT_SETS = 48;
  const Image before = draw_seeded(canvas, SEEN_BEFORE);

  canvas.set_up(on_canvas({}), {Vertex{}});
  canvas.set(RenderState::LIGHTING, true);
  size_t most_blocks = 0;
  for (uint32_t number = 0; number < PIXEL_PROGRAMS; ++number) {
    set_numbered_stage(canvas, number);
    // The bits of the number switch the lights: 5 turns on lights 0 and 2. From 48 on the set
    // stays empty, so only the pixel program still varies.
    const uint32_t lights = number < LIGHT_SETS ? number : 0;
    for (uint32_t light = 0; light < LIGHT_COUNT; ++light) canvas.enable_light(light, (lights >> light & 1) != 0);
    canvas.draw(PrimitiveType::POINT_LIST, 0, 1);
    ASSERT_EQ(canvas.submit(), Result::OK) << number;
    most_blocks = std::max(most_blocks, live_allocations());
  }
  // Compared once, after the loop, so the caches must not have refilled to half the peak since
  // their last flush. Changing PIXEL_PROGRAMS can upset this without any change in the driver.
  EXPECT_LT(live_allocations(), most_blocks / 2) << "nothing was flushed";

  EXPECT_TRUE(draw_seeded(canvas, SEEN_BEFORE) == before);
  // The earlier seed checks what was cached before the growth; this one checks programs first
  // requested afterwards, against a context that never flushed.
  EXPECT_TRUE(draw_seeded(canvas, NEW) == draw_seeded_afresh(driver, NEW));
}

}  // namespace
}  // namespace tessu::test
