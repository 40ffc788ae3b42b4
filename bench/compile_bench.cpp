// How long a frame stalls when it meets a new state: one call of compiler_compile.
#include <benchmark/benchmark.h>

#include "tests/models/fixedfunction/typical_states.h"
#include "tests/models/state_compiler/state_compiler.h"

namespace tessu::bench {
namespace {

using benchmark::Counter;

// One StateCompiler serves the whole run. A single failed compile, even among the timed ones,
// clears the flag for good and turns the report into an error instead of a time.
void time_compile(benchmark::State& run, const test::StateDescription& state, ShaderKind kind) {
  test::StateCompiler compiler(state);
  bool compiled = compiler.compile(ShaderKind::PIXEL) == CompileStatus::OK;
  for ([[maybe_unused]] auto iteration : run) compiled &= compiler.compile(kind) == CompileStatus::OK;
  if (!compiled) return run.SkipWithError("the program did not compile");

  run.counters["peak_bytes"] = Counter(compiler.host.peak_bytes(), Counter::kDefaults, Counter::kIs1024);
  // The size is divided by the four bytes of a uint32_t, so 48 bytes are reported as 12 words.
  run.counters["words"] = Counter(compiler.result(kind).program_size) / sizeof(uint32_t);
}

void compile_point_lights(benchmark::State& run) {
  time_compile(run, test::point_lights_state(run.range()), ShaderKind::VERTEX);
}

void compile_stages(benchmark::State& run) { time_compile(run, test::four_textures_state(), ShaderKind::PIXEL); }

// Each Arg reaches the function as run.range() and is appended to the name, which gives
// compile/point_lights/1 and compile/point_lights/8.
BENCHMARK(compile_point_lights)->Name("compile/point_lights")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(compile_stages)->Name("compile/stages/4")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tessu::bench
