// The programs that the driver compiles, from tokens to values.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "compiler/include/compiler.h"
#include "fixedfunction/pixel/generator.h"
#include "fixedfunction/vertex/generator.h"
#include "tests/models/execution/executing_compiler.h"
#include "tests/models/fixedfunction/random_state.h"
#include "tests/models/fixedfunction/typical_states.h"
#include "tests/models/generated/generated_programs.h"

namespace tessu::test {
namespace {

// Takes the programs generated for a fixed-function state, compiles them and compares their runs
// with an interpreter working on the same tokens. The interpreted vertex results feed the pixel
// environments, so both stages are tried on matching values. Compilation goes the other way: the
// pixel program comes first, because the vertex compile takes the pixel result to link to. The
// tests cover fixed programs, typical states, random states and the largest state, the last
// through the public interface.
struct StateTrials {
  std::vector<Trial> vertex;
  std::vector<Trial> pixel;
};

// Draws up to 16 random vertices and stops once three pixel trials are found. A vertex trial is
// kept even if its pixel run is unreliable, so there can be more vertex trials than pixel trials,
// and either list can be short or empty.
StateTrials draw_state_trials(const StateDescription& state, const GeneratedPrograms& programs, Random& random) {
  constexpr size_t TRIALS = 3;
  constexpr int DRAWS = 16;
  StateTrials trials;
  for (int draw = 0; draw < DRAWS && trials.pixel.size() < TRIALS; ++draw) {
    const Environment vertex_environment = programs.vertex_environment(random_vertex(random, state));
    const Interpretation vertex = interpret(programs.vertex.tokens, vertex_environment);
    // Without a reliable vertex result there is nothing sound to derive the pixel inputs from, so
    // the whole draw is skipped.
    if (!vertex.reliable()) continue;
    trials.vertex.push_back({vertex_environment, vertex.results});

    const Environment pixel_environment = programs.pixel_environment(vertex.results);
    const Interpretation pixel = interpret(programs.pixel.tokens, pixel_environment);
    if (pixel.reliable()) trials.pixel.push_back({pixel_environment, pixel.results});
  }
  return trials;
}

// Each stream write needs a literal register for its address, and a vertex program has no more than these: with
// both colours and eleven or twelve coordinates to write, process-vertices may have none left for a number.
bool fills_literal_window(const Tokens& tokens) {
  constexpr int WINDOW = 14;
  const std::vector<Instruction> instructions = decode_program(tokens).value().instructions;
  return std::count_if(instructions.begin(), instructions.end(), [](const Instruction& instruction) {
           return instruction.opcode == il::Opcode::STREAM_WRITE;
         }) >= WINDOW;
}

// As the driver compiles them: the pixel program first, and the vertex program linked to it.
std::string check_state(const StateDescription& state, Random& random) {
  const GeneratedPrograms programs(state);
  const StateTrials trials = draw_state_trials(state, programs, random);
  ExecutingCompiler pixel, vertex;
  // Both conditions are needed to excuse a state. The count is checked first, so a program with 13
  // stream writes that runs out of constant registers still goes on to the normal check and is
  // reported there. An excused state skips its pixel program as well.
  if (fills_literal_window(programs.vertex.tokens) &&
      vertex.compile(programs.vertex.tokens) == compiler::ErrorCode::OUT_OF_CONSTANT_REGISTERS) {
    return "";
  }
  const std::string complaint = pixel.check_execution(programs.pixel.tokens, trials.pixel);
  // The vertex program runs only after a clean pixel check, since it links to pixel.result.
  return complaint.empty() ? vertex.check_execution(programs.vertex.tokens, trials.vertex, &pixel.result) : complaint;
}

TEST(DriverPrograms, FixedProgramsRunAsInterpreted) {
  StateDescription general;
  general.projection = PERSPECTIVE_PROJECTION;
  const Tokens programs[] = {
      tokens_of(fft::generate_fixed_vertex_program_1), tokens_of(fft::generate_fixed_vertex_program_2),
      tokens_of(fft::generate_fixed_pixel_program_1),  tokens_of(fft::generate_fixed_pixel_program_2),
      GeneratedPrograms(general).position_only,        GeneratedPrograms(StateDescription()).position_only,
      GeneratedPrograms(sprite_state()).position_only,
  };
  for (const Tokens& tokens : programs) {
    // Each program gets a fresh compiler, so no options or results carry over.
    const std::string complaint = ExecutingCompiler().check_execution(tokens);
    EXPECT_TRUE(complaint.empty()) << complaint;
  }
}

TEST(DriverPrograms, TypicalStatesRunAsInterpreted) {
  // One generator serves all the states in turn, so adding or moving a state changes the values
  // drawn for those after it.
  Random random(0);
  for (const auto& [name, state] : typical_states()) {
    const std::string complaint = check_state(state, random);
    EXPECT_TRUE(complaint.empty()) << name << ": " << complaint;
  }
}

class RandomStates : public testing::TestWithParam<int> {};

TEST_P(RandomStates, RunAsInterpreted) {
  constexpr int COUNT = 16;
  // Each parameter owns 16 seeds of its own: parameter 2 covers 32 to 47, and the four together
  // cover 0 to 63.
  const Seeds seeds(GetParam() * COUNT, COUNT);
  for (uint64_t seed = seeds.first; seed < seeds.end(); ++seed) {
    Random random(seed);
    // The state and its trial values come from the same generator, so the seed alone repeats a
    // failure.
    const std::string complaint = check_state(random_state(random), random);
    ASSERT_TRUE(complaint.empty()) << complaint << command_to_repeat(seed);
  }
}

INSTANTIATE_TEST_SUITE_P(, RandomStates, testing::Range(0, 4));

// Several literal entries can name the same register, so the set counts each register once.
size_t literal_registers(const CompileResult& result) {
  const LiteralConstants& literals = result.literal_constants();
  std::set<int32_t> registers;
  for (uint32_t i = 0; i < literals.count; ++i) registers.insert(literals.entries[i].register_number);
  return registers.size();
}

TEST(DriverPrograms, TheLargestPassThroughThePublicInterface) {
  Random random(0);
  const GeneratedPrograms programs(largest_state());
  const StateTrials trials = draw_state_trials(largest_state(), programs, random);
  // With no trials the comparisons below would have nothing to compare and would pass without
  // testing anything.
  ASSERT_FALSE(trials.pixel.empty());

  TestHost host;
  const CompilerHostRecord record = host.record();
  CompilerHandle* const handle = compiler_create(&record, &record, COMPILER_INTERFACE_VERSION);
  CompileRecords pixel, vertex;
  pixel.set_program(programs.pixel.tokens);
  ASSERT_EQ(compiler_compile(handle, pixel.request, pixel.result), CompileStatus::OK);
  vertex.set_program(programs.vertex.tokens);
  // Linking reads the pixel result, so the pixel compile has to be finished by now.
  vertex.link_to(pixel.result);
  ASSERT_EQ(compiler_compile(handle, vertex.request, vertex.result), CompileStatus::OK);
  // The handle goes before the results are run, which also checks that they do not depend on it,
  // and before the live blocks are counted, which must then be 0.
  compiler_destroy(handle);

  EXPECT_EQ(compare_execution(pixel.result, trials.pixel), "");
  EXPECT_EQ(compare_execution(vertex.result, trials.vertex, &pixel.result), "");
  EXPECT_EQ(host.live_blocks(), 0);
  // RecordProperty puts these figures into the test report; nothing is checked against them.
  const auto record_figures = [](const std::string& stage, const CompileResult& result) {
    const ProgramStatistics& figures = result.statistics;
    RecordProperty(stage + "_bytes", static_cast<int>(result.program_size));
    RecordProperty(stage + "_words", static_cast<int>(figures.total_instruction_count));
    RecordProperty(stage + "_literal_channels", static_cast<int>(figures.literal_count));
    RecordProperty(stage + "_literal_registers", static_cast<int>(literal_registers(result)));
    RecordProperty(stage + "_registers", static_cast<int>(figures.register_count));
  };
  record_figures("vertex", vertex.result);
  record_figures("pixel", pixel.result);
}

}  // namespace
}  // namespace tessu::test
