/*
 * Interprets generated vertex and pixel programs and compares what they write with what the
 * reference model works out for the same vertex. The vertex program runs first, and its own
 * outputs, not the model's, are fed to the pixel program, so the second comparison covers the
 * hand-over between the two. An interpreter error and a difference in results both become a
 * failure in one place, which prints the program after the fault. When the state processes
 * vertices into memory, that memory is compared too and the pixel is left out.
 */
#include "tests/fixedfunction/programs/comparison.h"

#include "tests/models/fixedfunction/algebra.h"
#include "tests/models/fixedfunction/geometry.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/reference_model.h"
#include "tests/models/tokens/interpreter.h"
#include "tests/models/tokens/printer.h"

namespace tessu::test {
namespace {

using Usage = Slot::Usage;

constexpr int VERTICES_PER_STATE = 3;

constexpr Slot DIFFUSE{Usage::COLOUR, 0};
constexpr Slot SPECULAR{Usage::COLOUR, 1};
constexpr Slot FOG_FACTOR{Usage::GENERIC, 4};
constexpr Slot FOG_DEPTH{Usage::GENERIC, 5};

testing::AssertionResult judge(const Tokens& tokens, const Interpretation& run, const Results& expected) {
  // An interpreter error comes before any comparison, because results of a run that broke off mean
  // little.
  const std::string fault = run.error.empty() ? differences(expected, run.results) : run.error + "\n";
  if (fault.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << fault << print_tokens(tokens);
}

// A program may leave out a colour. If the pixel needs it after all, that shows in the pixel.
Results expected_outputs(const PipelineState& state, const ShadedVertex& shaded, const Results& actual) {
  Results expected;
  expected.outputs[{Usage::POSITION}] = lanes_of(shaded.position);
  if (actual.outputs.count(DIFFUSE) != 0) expected.outputs[DIFFUSE] = lanes_of(shaded.diffuse);
  if (actual.outputs.count(SPECULAR) != 0) expected.outputs[SPECULAR] = lanes_of(shaded.specular);
  for (int stage = 0; stage < int{STAGE_COUNT}; ++stage) {
    if (needs_coordinates(state, stage))
      expected.outputs[{Usage::GENERIC, stage}] = lanes_of(shaded.coordinates[stage]);
  }
  if (fog_kind(state) == FogKind::VERTEX) expected.outputs[FOG_FACTOR][0] = shaded.fog_factor;
  if (fog_kind(state) == FogKind::TABLE) {
    // The depth is expected in lane 2 when the projection is affine and in lane 3 otherwise. Only
    // that lane is filled in.
    expected.outputs[FOG_DEPTH][Transforms(state).has_affine_projection() ? 2 : 3] = shaded.fog_depth;
  }
  return expected;
}

// Each attribute of the destination has a slot, written or not, and so has each of its coordinates.
std::map<MemoryAddress, LaneValues> expected_memory(VertexFormat destination, const ProcessedVertex& processed) {
  std::map<MemoryAddress, LaneValues> memory;
  MemoryAddress address;
  const auto place = [&](const std::optional<Vector4>& value) {
    if (value) memory[address] = lanes_of(*value);
    ++address.slot;
  };
  place(processed.position);
  if (destination.has_diffuse()) place(processed.diffuse);
  if (destination.has_specular()) place(processed.specular);
  for (const std::optional<float>& coordinate : processed.coordinates) {
    // Each single coordinate takes a slot of its own, with its value repeated in all lanes.
    place(coordinate ? std::optional<Vector4>(algebra::splat(*coordinate)) : std::nullopt);
  }
  return memory;
}

Vector4 sample_stage(uint32_t stage, const Vector4& coordinates) {
  return smooth_texture(static_cast<int>(stage), coordinates[0], coordinates[1]);
}

}  // namespace

testing::AssertionResult gives(const Tokens& tokens, const Environment& environment, const Results& expected) {
  return judge(tokens, interpret(tokens, environment), expected);
}

testing::AssertionResult matches_model(const GeneratedPrograms& programs, const Vertex& vertex) {
  const PipelineState& state = programs.state;
  const ShadedVertex shaded = shade_vertex(state, vertex);
  const Interpretation run = interpret(programs.vertex.tokens, programs.vertex_environment(vertex));

  Results expected = expected_outputs(state, shaded, run.results);
  if (state.processing.active)
    expected.memory = expected_memory(state.processing.destination, process_vertex(state, vertex));
  const testing::AssertionResult verdict = judge(programs.vertex.tokens, run, expected);
  // A pixel computed from wrong vertex outputs would only blur the first fault, so a failure ends
  // here.
  if (!verdict || state.processing.active) return verdict;

  Results pixel;
  // The model shades from its own vertex, while the program below starts from what the vertex
  // program wrote.
  pixel.outputs[{Usage::PIXEL_COLOUR}] = lanes_of(shade_pixel(state, shaded, sample_stage));
  return gives(programs.pixel.tokens, programs.pixel_environment(run.results), pixel);
}

testing::AssertionResult matches_model(const StateDescription& description, Random& random) {
  const GeneratedPrograms programs(description);
  for (int count = 0; count < VERTICES_PER_STATE; ++count) {
    const Vertex vertex = random_vertex(random, description);
    // Not const, so that the state and the vertex can be appended to a failure before it is
    // returned.
    testing::AssertionResult verdict = matches_model(programs, vertex);
    if (!verdict) return verdict << to_string(description) << to_string(vertex);
  }
  return testing::AssertionSuccess();
}

}  // namespace tessu::test
