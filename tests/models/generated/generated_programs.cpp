/*
 * Generates the pixel, vertex and position-only programs for a pipeline state and prepares what is
 * needed to run them. Construction turns the state into keys, and the keys into tokens, constant
 * layouts and input slots. The vertex environment then feeds a vertex to those slots, and the
 * pixel environment carries the vertex program's results on to the pixel program.
 */
#include "tests/models/generated/generated_programs.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "driver/state/stage_usage.h"
#include "fixedfunction/pixel/constants.h"
#include "fixedfunction/pixel/generator.h"
#include "fixedfunction/vertex/constants.h"
#include "fixedfunction/vertex/generator.h"
#include "fixedfunction/vertex/inputs.h"

namespace tessu::test {
namespace {

using Usage = Slot::Usage;

// Expects the generator to take its keys first and the token vector last; with no key, the vector
// is the sole argument. A failure throws with the error's name, so no partial program is returned.
template <typename Generate, typename... Key>
Tokens run_generator(Generate generate, const Key&... key) {
  fft::TokenVector tokens;
  const fft::FftResult result = generate(key..., tokens);
  if (result != fft::FftResult::SUCCESS) throw std::runtime_error(fft::fft_error_name(result));
  return {tokens.begin(), tokens.end()};
}

template <typename Values>
std::vector<Vector4> registers_of(const Values& values, int count) {
  std::vector<Vector4> registers(count);
  for (int number = 0; number < count; ++number)
    std::copy_n(values.lanes_of(number), il::LANE_COUNT, registers[number].begin());
  return registers;
}

// Fills the constants from register 0 up; registers beyond the program's own keep their initial
// values.
Environment environment_of(const GeneratedProgram& program) {
  Environment environment;
  std::copy(program.constants.begin(), program.constants.end(), environment.constants.begin());
  return environment;
}

}  // namespace

GeneratedPrograms::GeneratedPrograms(const StateDescription& description)
    : GeneratedPrograms(pipeline_state_of(description)) {}

// The stages are analysed before anything else, because both keys and both sets of constants are
// derived from the analysed state.
GeneratedPrograms::GeneratedPrograms(const PipelineState& unanalysed) : state(unanalysed) {
  analyse_stages(state);

  const fft::PixelProgramKey pixel_key = fft::build_pixel_key(state);
  const fft::PixelConstantLayout pixel_layout = fft::assign_pixel_constants(pixel_key);
  pixel.tokens = run_generator(fft::generate_pixel_program, pixel_key);
  pixel.constants = registers_of(fft::compute_pixel_constants(pixel_layout, state), pixel_layout.register_count);

  const fft::VertexProgramKey vertex_key = fft::build_vertex_key(state);
  const fft::VertexConstantLayout vertex_layout = fft::layout_vertex_constants(vertex_key);
  inputs = fft::assign_vertex_inputs(vertex_key);
  vertex.tokens = run_generator(fft::generate_vertex_program, vertex_key);
  vertex.constants = registers_of(fft::compute_vertex_constants(vertex_layout, state), vertex_layout.register_count());
  // Uses the transform part of the same key, so both vertex programs are generated for the same
  // transform.
  position_only = run_generator(fft::generate_vertex_program, fft::position_only_key(vertex_key.transform));
}

Environment GeneratedPrograms::vertex_environment(const Vertex& input) const {
  Environment environment = environment_of(vertex);
  const auto feed = [&](int32_t number, const Vector4& value) {
    // An attribute that the program does not read has no slot and is not fed.
    if (number != PW_NO_SLOT) environment.inputs[{Usage::ELEMENT, number}] = value;
  };
  feed(inputs.position, input.position);
  feed(inputs.normal, input.normal);
  feed(inputs.diffuse, input.diffuse);
  feed(inputs.specular, input.specular);
  // A stage's slot receives the set that the stage names, while the slots below go by the set's
  // own number.
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage)
    feed(inputs.coordinates[stage], input.set(state.stages[stage].coordinate_set));
  for (uint32_t set = 0; set < VertexFormat::MAX_SETS; ++set) feed(inputs.sets[set], input.set(set));
  environment.inputs[{Usage::INDEX, il::VERTEX_INDEX_REGISTER}] = {};
  environment.inputs[{Usage::INDEX, il::STREAM_INDEX_REGISTER}] = {};
  return environment;
}

// Looks up each colour and generic interpolant among the vertex results. Lanes that were not
// written become NaN, so a pixel program that computes with one shows it in its result instead of
// passing with a plausible 0.
Environment GeneratedPrograms::pixel_environment(const Results& vertex_results) const {
  Environment environment = environment_of(pixel);
  const auto pass = [&](Slot slot) {
    const auto written = vertex_results.outputs.find(slot);
    const LaneValues lanes = written == vertex_results.outputs.end() ? LaneValues{} : written->second;
    for (int lane = 0; lane < il::LANE_COUNT; ++lane) {
      environment.inputs[slot][lane] = lanes[lane].value_or(std::numeric_limits<float>::quiet_NaN());
    }
  };
  pass(slot_of(il::RegisterType::DIFFUSE));
  pass(slot_of(il::RegisterType::SPECULAR));
  for (int index = 0; index < Environment::INTERPOLANT_COUNT; ++index) pass({Usage::GENERIC, index});
  return environment;
}

Tokens tokens_of(fft::FftResult (&generate)(fft::TokenVector&)) { return run_generator(generate); }

}  // namespace tessu::test
