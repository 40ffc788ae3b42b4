/*
 * Checks which programs ContextPrograms compiles, reuses, frees or refuses as it binds a pixel and
 * a vertex program for a pipeline state. A typical test turns a StateDescription into an analysed
 * PipelineState, binds it through the fixture, and reads from the global compiler_script how many
 * compiles that took, which tells what was already cached. The same script makes compiles fail,
 * and the host's probe makes a chosen allocation fail, to show what survives in the caches.
 */
#include <gtest/gtest.h>

#include <cstdarg>

#include "fixedfunction/context_programs.h"
#include "platform/host/paintwren/context.h"
#include "platform/host/paintwren/draw/gpu_program.h"
#include "platform/host/system/probe.h"
#include "tests/fixedfunction/units/scripted_compiler.h"
#include "tests/fixedfunction/units/states.h"
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::fft {
namespace {

using test::compiler_script;
using test::StateDescription;

class Managers : public testing::Test {
 protected:
  // The script is global, so it is reset first: a count left by an earlier test would break the
  // check that init_programs alone makes seven compiles.
  Managers() {
    compiler_script = {};
    EXPECT_EQ(compiler.create_compiler_client(), Result::OK);
    EXPECT_EQ(programs.init_programs(compiler), Result::OK);
    EXPECT_EQ(compiler_script.compile_count, 7);
  }

  bool binds(const StateDescription& description) {
    return programs.bind_programs(test::analysed(description), gpu).has_value();
  }

  // Gives 0 when both programs were cached, 1 when one was and 2 when neither. A state that is
  // meant to be refused goes through binds instead, since a failed bind fails the test here.
  int compiles_for(const StateDescription& description) {
    const int before = compiler_script.compile_count;
    EXPECT_TRUE(binds(description));
    return compiler_script.compile_count - before;
  }

  PwContext context;
  PwGpuProgram program;
  const GpuBinding gpu{&context, &program};
  CompilerWrapper compiler;
  ContextPrograms programs;
};

StateDescription textured_state() {
  StateDescription description;
  test::modulate_texture(description.stages[0]);
  return description;
}

TEST_F(Managers, CachedProgramsAreBoundWithoutCompilingOrAllocating) {
  const std::vector<test::NamedState> states = test::typical_states();
  for (const auto& state : states) EXPECT_TRUE(binds(state.description)) << state.name;
  // Read once the first pass has cached everything, so the second pass, state analysis included,
  // must make no heap request.
  const size_t requests = host::heap_requests();
  for (const auto& state : states) EXPECT_EQ(compiles_for(state.description), 0) << state.name;
  EXPECT_EQ(host::heap_requests(), requests);
}

TEST_F(Managers, AVertexProgramIsLinkedToThePixelProgramOfItsOwnDraw) {
  StateDescription textured = textured_state();
  EXPECT_EQ(compiles_for(textured), 2);
  EXPECT_EQ(compiles_for({}), 2);

  // The untextured draw came last, so linking to the pixel program bound before would give the
  // wrong inputs. Only the vertex program is new here.
  textured.render_states.set(RenderState::LIGHTING, true);
  EXPECT_EQ(compiles_for(textured), 1);
  ASSERT_EQ(compiler_script.linked_inputs.size(), 2u);
  EXPECT_EQ(compiler_script.linked_inputs[1].usage, LinkageUsage::GENERIC);

  // Another pixel program with the same inputs shares it.
  textured.stages[0].colour.operation = StageOperation::ADD;
  EXPECT_EQ(compiles_for(textured), 1);
}

TEST_F(Managers, AFailedCompileFailsEveryTimeAndHarmsNoLaterDraw) {
  EXPECT_TRUE(binds({}));
  // Rounds one and two fail on the pixel program. Round three compiles it and fails on the vertex
  // program; round four finds it cached and fails on the vertex program again. Hence the single
  // compile after the loop.
  for (const int successes : {0, 0, 1, 0}) {
    compiler_script.successes_left = successes;
    EXPECT_FALSE(binds(textured_state()));
    EXPECT_EQ(compiles_for({}), 0);
  }
  compiler_script.successes_left = -1;
  EXPECT_EQ(compiles_for(textured_state()), 1);
}

// Programs fill memory long before the caches are full. Whichever allocation fails as a new state's programs are made,
// those made before are freed and the state is bound.
TEST_F(Managers, AProgramThatMemoryRunsOutForIsMadeAgainOnceThoseBeforeItAreFreed) {
  const PipelineState cached = test::analysed({});
  const PipelineState fresh = test::analysed(textured_state());
  // Each round lets one more allocation succeed before the failure, until cancel_failures reports
  // that the bind never reached it.
  for (uint32_t successes = 0;; ++successes) {
    ContextPrograms made_before;
    ASSERT_EQ(made_before.init_programs(compiler), Result::OK);
    ASSERT_TRUE(made_before.bind_programs(cached, gpu));
    host::fail_allocation(successes);
    ASSERT_TRUE(made_before.bind_programs(fresh, gpu)) << successes;
    if (host::cancel_failures()) break;
    const int before = compiler_script.compile_count;
    ASSERT_TRUE(made_before.bind_programs(cached, gpu)) << successes;
    // One failure flushes one cache, so the cached state has lost its pixel or its vertex program,
    // not both.
    EXPECT_EQ(compiler_script.compile_count - before, 1) << successes;
  }
}

TEST_F(Managers, ASecondLackOfMemoryFailsTheDraw) {
  EXPECT_TRUE(binds({}));
  compiler_script.failure = CompileStatus::OUT_OF_MEMORY;
  // The pixel program fails, and then the vertex program: each is compiled twice, and the other cache is flushed too.
  for (const int successes : {0, 1}) {
    compiler_script.successes_left = successes;
    const int before = compiler_script.compile_count;
    EXPECT_FALSE(binds(textured_state()));
    EXPECT_EQ(compiler_script.compile_count - before, successes + 2);
  }
  compiler_script.successes_left = -1;
  // The pixel program from the second round was kept, so only the vertex program is compiled. The
  // plain state lost one program to each round's flush, hence its two.
  EXPECT_EQ(compiles_for(textured_state()), 1);
  EXPECT_EQ(compiles_for({}), 2);
}

TEST_F(Managers, AProgramMustFitTheConstantRegisters) {
  const PipelineState state = test::analysed(test::point_lights_state(1));
  const int needed = layout_vertex_constants(build_vertex_key(state)).register_count();
  for (const int supported : {needed, needed - 1}) {
    compiler_script.constant_registers = supported;
    ContextPrograms limited;
    ASSERT_EQ(limited.init_programs(compiler), Result::OK);
    // Drops earlier output, so that the check after the loop sees only what the last round, one
    // register short, printed.
    host::take_debug_output();
    EXPECT_EQ(limited.bind_programs(state, gpu).has_value(), supported == needed);
  }
  EXPECT_EQ(host::take_debug_output(), "TESSUD3DM: FFT Error: FFT_ERROR_OUT_OF_CONSTANT_SPACE\n");
}

TEST_F(Managers, AnyAllocationMayFail) {
  const size_t before = host::live_allocations();
  const PipelineState state = test::analysed(test::point_lights_state(1));
  for (uint32_t successes = 0;; ++successes) {
    bool is_bound = false;
    // Armed after the state is analysed, so that failures fall on init_programs and bind_programs.
    // With no earlier state's programs to flush, one failure is enough to fail the whole.
    host::fail_allocation(successes);
    {
      ContextPrograms fresh;
      is_bound = fresh.init_programs(compiler) == Result::OK && fresh.bind_programs(state, gpu);
    }
    const bool had_all_its_memory = host::cancel_failures();
    ASSERT_EQ(is_bound, had_all_its_memory) << successes;
    ASSERT_EQ(host::live_allocations(), before) << successes;
    if (had_all_its_memory) break;
  }
}

void print_line(ListingHooks::Print print, const char* prefix, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  print(prefix, format, arguments);
  va_end(arguments);
}

TEST_F(Managers, DumpsFrameEachListing) {
  ListingHooks hooks;
  hooks.list_source = [](const il::Token* tokens, size_t size, ListingHooks::Print print) {
    print_line(print, "%s ", "%x to %u", tokens[1], tokens[size / sizeof *tokens - 1]);
  };
  hooks.list_hardware = [](CompilerHandle*, const CompileResult& result, ListingHooks::Print print) {
    print_line(print, "%d ", "%x", result.program_words[1]);
  };
  // Caches the pixel program before dumps are on, so the lit state compiles, and lists, its vertex
  // program alone.
  EXPECT_TRUE(binds(textured_state()));
  compiler.enable_dumps(hooks);
  host::take_debug_output();

  StateDescription lit = textured_state();
  lit.render_states.set(RenderState::LIGHTING, true);
  testing::internal::CaptureStdout();
  const int compiles = compiles_for(lit);
  // The prefix comes out with its %s intact, so it is not used as a format. The source text goes
  // to stdout, but its banner goes to the debug output.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "%s 200 to 40");
  EXPECT_EQ(compiles, 1);
  const auto dashes = [](size_t count) { return std::string(count, '-'); };
  const std::string rule = "\n" + dashes(80) + "\n\n";
  EXPECT_EQ(host::take_debug_output(), "\n" + dashes(25) + " Source Shader " + dashes(38) + "\n" + rule + "\n" +
                                           dashes(28) + " Hardware " + dashes(40) + "\n%d 200" + rule);
}

// A stage whose coordinates have no register, or one beyond the first eight, wraps nothing.
TEST(Masks, OnlyTheFirstEightInputRegistersWrap) {
  PipelineState state;
  for (uint32_t stage = 0; stage < STAGE_COUNT; ++stage) {
    state.render_states.set(RenderState{number_of(RenderState::WRAP_0) + stage}, ~0u);
  }
  CompiledPixelProgram program;
  program.coordinate_registers = {8, 2, CompiledPixelProgram::NO_REGISTER, 7};
  // Each register has four bits: register 2 gives 0xf00 and register 7 gives 0xf0000000.
  EXPECT_EQ(wrap_mode_mask(state, program), 0xf0000f00u);
}

}  // namespace
}  // namespace tessu::fft
