// The shipped library, loaded and called as the runtime does. The times include the stand-ins that it calls.
#include <benchmark/benchmark.h>

#include "platform/host/paintwren/draw/control.h"
#include "platform/host/runtime/context.h"
#include "platform/host/system/probe.h"
#include "tests/models/fixedfunction/typical_states.h"

namespace tessu::bench {
namespace {

using Callbacks = DriverCallbackTable;

// With its seven fixed programs, and released again.
void create_context(benchmark::State& run) {
  // Made outside the loop, so that setting up the driver is not part of the time.
  const host::Driver driver;
  for ([[maybe_unused]] auto iteration : run) {
    const CreateContextArgs created = driver.call(&Callbacks::create_context);
    if (failed(created.result)) return run.SkipWithError("the driver made no context");
    // Released inside the loop, so contexts do not pile up from one iteration to the next, and the
    // time covers both calls.
    driver.call(&Callbacks::release_context, {created.context});
  }
}

void set_up_lit_textured_triangle(host::Context& context) {
  const test::StateDescription lit = test::point_lights_state(1);
  context.set_transform(TransformKind::WORLD, lit.world);
  context.set_transform(TransformKind::VIEW, lit.view);
  context.set_transform(TransformKind::PROJECTION, lit.projection);
  context.set_material(lit.material);
  context.set_light(0, lit.lights[0]);
  for (const RenderState option : {RenderState::LIGHTING, RenderState::SPECULAR_ENABLE}) context.set(option, true);

  context.set_texture(0, context.create_texture(host::Image::painted(4, 4, [](int32_t, int32_t) { return ~0u; })));
  context.set_colour_rule(0, {StageOperation::MODULATE});

  const VertexFormat format = lit.vertex_format.with_set(2);
  // Three default vertices are enough, since each draw takes one triangle from vertex 0.
  context.set_stream(context.create_vertices(format, test::encode_vertices(format, std::vector<test::Vertex>(3))));
}

// Each draw is a command buffer of its own.
void draw_cached(benchmark::State& run) {
  const host::Driver driver;
  host::Context context(driver);
  set_up_lit_textured_triangle(context);
  context.begin_scene();

  // Answers whether the submit succeeded. Submitting inside the helper is what gives each draw its
  // own command buffer.
  const auto draw = [&] {
    context.draw(PrimitiveType::TRIANGLE_LIST, 0, 1);
    return !failed(context.submit());
  };
  host::set_drawing(false);
  bool drawn = draw();  // The first compiles the programs.
  // Read after the first draw, so that the heap requests made while compiling the programs are not
  // counted.
  const size_t earlier_requests = host::heap_requests();
  for ([[maybe_unused]] auto iteration : run) drawn &= draw();
  // Switched back on before the result is looked at, so the early return for a refused draw leaves
  // the setting as the normal end does.
  host::set_drawing(true);
  if (!drawn) return run.SkipWithError("the driver refused a draw");

  // The counter is the sum over all iterations, not a figure for each draw. Zero means that no
  // repeated draw asked the heap for anything.
  run.counters["allocations"] = benchmark::Counter(host::heap_requests() - earlier_requests);
}

BENCHMARK(create_context)->Name("context/create")->Unit(benchmark::kMicrosecond);
BENCHMARK(draw_cached)->Name("draw/cached")->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace tessu::bench
