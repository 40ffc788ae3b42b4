// Seeded random programs that the Velkor target accepts, for comparing the compiler with the interpreter.
//
// A program never reads an undefined lane, keeps the arguments of partial functions inside their domains, and reads
// only what Environment::random fills. It leans towards what tempts an optimiser: round literals, repeated
// expressions, chains of sums and products, copies, and partial writes.
#pragma once

#include <cstdint>

#include "tests/models/tokens/program.h"

namespace tessu::test {

enum class Feature : uint32_t {
  FUNCTIONS = 1 << 0,  // Reciprocals, roots, logarithms and trigonometry.
  STEPS = 1 << 1,      // Rounding, compares and selects.
  GEOMETRY = 1 << 2,   // Lengths, matrices and the like.
  MODIFIERS = 1 << 3,  // Beyond swizzles, masks and negation.
  LITERALS = 1 << 4,
  SAMPLES = 1 << 5,  // In pixel programs.
  IFS = 1 << 6,
  LOOPS = 1 << 7,
  JUMPS = 1 << 8,  // Breaks and continues.
  CALLS = 1 << 9,

  RETURNS = 1 << 10,  // From inside an if of a subroutine.
  KILLS = 1 << 11,
  RELATIVE_ADDRESSES = 1 << 12,
  RUN_TIME_FLOW = 1 << 13,  // Loop counts and boolean conditions come from the environment.
  STREAM_WRITES = 1 << 14,

  OPEN_LOOPS = 1 << 15,  // Every loop keeps a count of its own, and the loop constant allows all the passes it wants.
  // With CALLS, each subroutine calls itself or the other once, outside its loop, and the main program calls up to
  // three times. The call 32 deep is dropped.
  SELF_CALLS = 1 << 16,
};

using Features = Flags<Feature>;

constexpr Features STRAIGHT_LINE = {Feature::FUNCTIONS, Feature::STEPS,    Feature::GEOMETRY,
                                    Feature::MODIFIERS, Feature::LITERALS, Feature::SAMPLES};
constexpr Features USUAL_FEATURES =
    STRAIGHT_LINE | Features{Feature::IFS, Feature::LOOPS, Feature::JUMPS, Feature::CALLS};
constexpr Features ALL_FEATURES =
    USUAL_FEATURES | Features{Feature::RETURNS, Feature::KILLS, Feature::RELATIVE_ADDRESSES, Feature::RUN_TIME_FLOW,
                              Feature::STREAM_WRITES};

struct ProgramKnobs {
  il::ShaderType type = il::ShaderType::VERTEX;
  Features features = USUAL_FEATURES;
  int statements = 16;  // Each is about two instructions.
  int temporaries = 6;  // At least 4. All of them reach the outputs.
  int nesting = 3;
  int subroutine_statements = 3;  // At most.
};

// A vertex program reads v0..v3 and writes position, diffuse, t0 and t1; a pixel program reads t0..t2 and diffuse,
// samples with samplers 0..2, and writes colour. Both read constants below c32, and define some from there up.
Tokens random_program(uint64_t seed, const ProgramKnobs& knobs = {});

}  // namespace tessu::test
