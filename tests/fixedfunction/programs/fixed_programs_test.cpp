// The seven programs that every context compiles at its start.
#include <gtest/gtest.h>

#include "fixedfunction/pixel/generator.h"
#include "fixedfunction/vertex/generator.h"
#include "tests/fixedfunction/programs/comparison.h"
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::test {
namespace {

using Usage = Slot::Usage;

// Positions, coordinates and colours are named by usage, so a comparison finds an output wherever
// the program has declared it. COORDINATES names an output of the second vertex program and the
// input of the second pixel program.
constexpr Slot POSITION{Usage::POSITION};
constexpr Slot COORDINATES{Usage::GENERIC, 0};
constexpr Slot PIXEL{Usage::PIXEL_COLOUR};

TEST(FixedPrograms, PassTheirInputsOn) {
  Random random(0);
  const Environment environment = Environment::random(random);
  // The expected values come straight from the environment that the programs run in, so a lane
  // lost or swapped on the way shows up as a difference.
  const LaneValues first = lanes_of(environment.input({Usage::ELEMENT, 0}));
  const LaneValues second = lanes_of(environment.input({Usage::ELEMENT, 1}));
  const Vector4 coordinates = environment.input(COORDINATES);

  EXPECT_TRUE(gives(tokens_of(fft::generate_fixed_vertex_program_1), environment, {{{POSITION, first}}}));
  // Its declarations put the coordinates first.
  EXPECT_TRUE(gives(tokens_of(fft::generate_fixed_vertex_program_2), environment,
                    {{{POSITION, second}, {COORDINATES, first}}}));
  EXPECT_TRUE(gives(tokens_of(fft::generate_fixed_pixel_program_1), environment,
                    {{{PIXEL, lanes_of(environment.constants[0])}}}));
  EXPECT_TRUE(gives(tokens_of(fft::generate_fixed_pixel_program_2), environment,
                    {{{PIXEL, lanes_of(smooth_texture(0, coordinates[0], coordinates[1]))}}}));
}

// The position_only program gives two results: the position, and a tile written to memory. The
// first position (2, 1, 3.375, 4) is divided by w to (0.5, 0.25, 0.84375), and the scale in
// constant 254 with the offset in 253 turns that into (0.75, 0.375, 0.421875). Values are held
// between 0 and 1: the second case has 3 * -0.5 + 0.5 = -1 for y, which becomes 0. The sprite is
// not divided by its w: 9 * 0.5 + 0.5 = 5 becomes 1.
TEST(FixedPrograms, VariantsGiveThePositionAndItsTile) {
  StateDescription general;
  general.projection = PERSPECTIVE_PROJECTION;
  const struct {
    StateDescription state;
    Vector4 given, position, tile;
  } CASES[] = {
      // Before packing: (0.75, 0.375, 0.421875, 1), (0.75, 0, 0.25, 0.5) and (1, 0.25, 0.25, 0.5).
      {general, {2, 1, 4, 1}, {2, 1, 3.375f, 4}, {6.75f, 3.375f, 1.84375f, 1}},
      {StateDescription(), {0.5f, 3, 0.5f, 1}, {0.5f, 3, 0.5f, 1}, {6.75f, 0, 1, 0.5f}},
      {sprite_state(), {9, 0.5f, 0.5f, 0.25f}, {9, 0.5f, 0.5f, 0.25f}, {9, 2.25f, 1, 0.5f}},
  };
  for (const auto& [state, given, position, tile] : CASES) {
    const GeneratedPrograms programs(state);
    Environment environment = programs.vertex_environment({given});
    environment.constants[253] = {0.5f, 0.5f, 0, 0};
    environment.constants[254] = {0.5f, -0.5f, 0.5f, 2};
    // Packing takes x from 0.75 to 0.75 * 8 + 0.75 = 6.75, and z from 0.421875 to 2 * 0.421875 + 1
    // = 1.84375, where the 1 is the w before packing.
    environment.constants[255] = {8, 0.25f, 2, 0};
    EXPECT_TRUE(gives(programs.position_only, environment,
                      {{{POSITION, lanes_of(position)}}, {{MemoryAddress{}, lanes_of(tile)}}}));
  }
}

}  // namespace
}  // namespace tessu::test
