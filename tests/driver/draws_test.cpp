// What the driver checks before a draw, and what it then asks of the render library. No program runs here.
#include <limits>

#include "compiler/include/bits.h"
#include "platform/host/paintwren/context.h"
#include "platform/host/paintwren/draw/control.h"
#include "tests/driver/fixture.h"

namespace tessu::test {
namespace {

using namespace host;
using Type = PrimitiveType;
using RS = RenderState;

constexpr VertexFormat PLAIN(PositionKind::FLOAT);
constexpr VertexFormat SCREEN(PositionKind::TRANSFORMED_FLOAT);

// Runs with drawing switched off and looks at the recorded calls and results. The stream holds ten
// vertices of 12 bytes and 11 bytes more, one short of an eleventh, so a size rounded up would
// show. The constructor submits its own commands, which keeps them out of the calls that a test
// collects.
class Draws : public DriverTest {
 protected:
  Draws() {
    set_drawing(false);
    context.set_stream(vertex_buffer(10 * 12 + 11));
    context.set_indices(context.create_indices(std::vector<uint32_t>(6)));
    context.begin_scene();
    EXPECT_EQ(context.submit(), Result::OK);
  }
  // Undoes the constructor's switch, so that tests which need pictures can follow.
  ~Draws() override { set_drawing(true); }

  // With no call, the draw must be refused.
  void expect_draw(const char* call) {
    // Submits whatever is pending, so each use judges the commands added since the last
    // submission. A refused draw must both fail the submission and leave no draw call behind.
    EXPECT_EQ(submitted_calls("pw_primitive_draw", call ? Result::OK : Result::E_FAIL), call ? Calls{call} : Calls{});
  }
};

TEST_F(Draws, StayWithinTheStream) {
  // A draw is accepted while its start plus its vertices stay within 10: a fan of 8 triangles
  // needs 10 vertices, one of 9 needs 11. Two cases catch 32-bit arithmetic: 0x55555556 triangles
  // need 0x100000002 vertices, which would wrap to 2, and 0xffffffff line segments need one vertex
  // more, which would wrap to 0. A start at the very end is refused even with no primitives, as
  // are types on either side of the six.
  const struct {
    DrawPrimitiveCommand draw;
    const char* call;
  } cases[] = {
      {{Type::POINT_LIST, 9, 1}, "pw_primitive_drawarrays(0, 9, 1)"},
      {{Type::LINE_LIST, 0, 5}, "pw_primitive_drawarrays(1, 0, 10)"},
      {{Type::LINE_STRIP, 8, 1}, "pw_primitive_drawarrays(3, 8, 2)"},
      {{Type::TRIANGLE_LIST, 1, 3}, "pw_primitive_drawarrays(4, 1, 9)"},
      {{Type::TRIANGLE_STRIP, 5, 3}, "pw_primitive_drawarrays(5, 5, 5)"},
      {{Type::TRIANGLE_FAN, 0, 8}, "pw_primitive_drawarrays(6, 0, 10)"},
      {{Type::TRIANGLE_FAN, 0, 9}},
      {{Type::POINT_LIST, 10, 0}},
      {{Type::TRIANGLE_LIST, 0, 0x55555556}},
      {{Type::LINE_STRIP, 1, 0xffffffff}},
      {{Type{0}, 0, 1}},
      {{Type{7}, 0, 1}},
  };
  for (const auto& tried : cases) {
    SCOPED_TRACE(&tried - cases);
    context.add(Command::CMD_DRAW_PRIMITIVE, tried.draw);
    expect_draw(tried.call);
  }
  context.end_scene();
  // Neither the ended scene nor a begin command with zeros in the rest of its header lets the draw
  // through.
  context.append(CommandHeader{Command::CMD_BEGIN_SCENE, 0, 0});
  context.draw(Type::POINT_LIST, 0, 1);
  expect_draw(nullptr);
}

TEST_F(Draws, IndexedOnesStayWithinBothBuffersAndStartAtTheBaseVertex) {
  // The base plus the minimum gives the first vertex, and the vertex count from there must stay
  // within 10: 4 + 1 + 5 just fits, 4 + 1 + 6 does not. A negative base is fine if the minimum
  // makes up for it, as -3 and 3 do. The last case is refused although its base and minimum cancel
  // out to 0. Unlike a plain draw, an indexed one may start at the very end with no primitives.
  const struct {
    DrawIndexedPrimitiveCommand draw;  // Type, base, vertices, start, primitives, minimum.
    const char* call;
  } cases[] = {
      {{Type::TRIANGLE_LIST, 4, 5, 0, 2, 1}, "pw_primitive_drawelements(4, 1, 0, 6)"},
      {{Type::TRIANGLE_LIST, -3, 10, 3, 1, 3}, "pw_primitive_drawelements(4, 1, 3, 3)"},
      {{Type::POINT_LIST, 0, 1, 6, 0, 0}, "pw_primitive_drawelements(0, 1, 6, 0)"},
      {{Type::TRIANGLE_LIST, 0, 1, 4, 1, 0}},
      {{Type::LINE_LIST, 0, 1, 0, 0x80000000, 0}, "pw_primitive_drawelements(1, 1, 0, 6)"},
      {{Type::POINT_LIST, 4, 6, 0, 1, 1}},
      {{Type::POINT_LIST, -1, 1, 0, 1, 0}},
      {{Type::POINT_LIST, 1, 0xffffffff, 0, 1, 0}},
      {{Type::POINT_LIST, INT32_MIN, 1, 0, 1, 0x80000000}},
  };
  for (const auto& tried : cases) {
    SCOPED_TRACE(&tried - cases);
    context.draw_indexed(tried.draw);
    expect_draw(tried.call);
    if (!tried.call) continue;
    // The base moves the attribute in bytes and leaves the indices alone. A base of -3 puts it 36
    // bytes before the buffer, and the minimum of 3 leads back to the first vertex.
    EXPECT_EQ(live_contexts().back()->bindings.attachments.at(0).attribute.offset, 12 * tried.draw.base_vertex);
  }
}

// The fixture's buffer holds 6 indices.
TEST_F(Draws, IndexedOnesDrawTheWholePrimitivesThatTheIndicesHoldAndIgnoreTheRest) {
  // What is left after the start is rounded down to whole primitives. A line list from 1 has 5
  // indices left and draws 4; a triangle list from 2 has 4 left and draws 3. A strip or fan takes
  // all that is left once there is enough for one primitive. With fewer than that, or a start
  // beyond the end, the draw is refused.
  const struct {
    Type type;
    uint32_t start;
    uint32_t primitives;
    const char* call;
  } cases[] = {
      {Type::POINT_LIST, 4, 5, "pw_primitive_drawelements(0, 1, 4, 2)"},
      {Type::LINE_LIST, 1, 3, "pw_primitive_drawelements(1, 1, 1, 4)"},
      {Type::LINE_STRIP, 2, 5, "pw_primitive_drawelements(3, 1, 2, 4)"},
      {Type::TRIANGLE_LIST, 0, 3, "pw_primitive_drawelements(4, 1, 0, 6)"},
      {Type::TRIANGLE_LIST, 2, 2, "pw_primitive_drawelements(4, 1, 2, 3)"},
      {Type::TRIANGLE_STRIP, 1, 9, "pw_primitive_drawelements(5, 1, 1, 5)"},
      {Type::TRIANGLE_FAN, 3, 0xffffffff, "pw_primitive_drawelements(6, 1, 3, 3)"},
      {Type::POINT_LIST, 6, 1},
      {Type::LINE_LIST, 5, 2},
      {Type::LINE_STRIP, 5, 1},
      {Type::TRIANGLE_LIST, 4, 2},
      {Type::TRIANGLE_STRIP, 4, 1},
      {Type::TRIANGLE_FAN, 4, 3},
      {Type::POINT_LIST, 7, 0},
  };
  for (const auto& tried : cases) {
    SCOPED_TRACE(&tried - cases);
    context.draw_indexed({tried.type, 0, 1, tried.start, tried.primitives, 0});
    expect_draw(tried.call);
  }
}

// Each draw by itself, plain and indexed, so that a request for the last pixel shows which draw made it.
TEST_F(Draws, OnlyLinesAskForTheLastPixel) {
  constexpr const char* ASK = "pw_state_enables(32768, 1)";
  constexpr const char* STOP = "pw_state_enables(32768, 0)";
  constexpr const char* DRAW = "draw";
  const struct {
    Type type;
    bool last_pixel;
    bool asks;
  } cases[] = {
      {Type::POINT_LIST, true, false},    {Type::LINE_LIST, true, true},       {Type::LINE_STRIP, true, true},
      {Type::TRIANGLE_LIST, true, false}, {Type::TRIANGLE_STRIP, true, false}, {Type::TRIANGLE_FAN, true, false},
      {Type::LINE_LIST, false, false},    {Type::LINE_STRIP, false, false},
  };
  for (const auto& tried : cases) {
    SCOPED_TRACE(&tried - cases);
    // If setting the state made the request by itself, it would appear among the calls collected
    // below and fail the comparison.
    context.set(RS::LAST_PIXEL, tried.last_pixel);
    context.draw(tried.type, 0, 1);
    context.draw_indexed({tried.type, 0, 1, 0, 1, 0});
    Calls asked;
    for (const std::string& call : submitted_calls()) {
      // Plain and indexed draws become the same word, since only their order relative to the
      // requests matters here.
      if (call.rfind("pw_primitive_draw", 0) == 0) asked.push_back(DRAW);
      if (call == ASK || call == STOP) asked.push_back(call);
    }
    // The request must be withdrawn right after each draw, not just before the next one that does
    // without it. Hence the whole sequence is expected twice.
    const Calls each = tried.asks ? Calls{ASK, DRAW, STOP} : Calls{DRAW};
    Calls expected = each;
    expected.insert(expected.end(), each.begin(), each.end());
    EXPECT_EQ(asked, expected);
  }
}

TEST_F(Draws, BindTheTexturesOfTheStagesAndAllocateNothing) {
  const Resource texture = context.create(level_request(0, 1));
  // One texture serves two stages, with gaps before and between, so a sampler bound to the wrong
  // stage would show.
  context.set_texture(1, texture);
  context.set_texture(3, texture);
  context.draw(Type::POINT_LIST, 0, 1);
  EXPECT_EQ(context.submit(), Result::OK);
  const auto& samplers = live_contexts().back()->bindings.samplers;
  EXPECT_TRUE(!samplers[0] && samplers[1] && !samplers[2] && samplers[3]);

  // The first draw above may allocate while it prepares. This one repeats it with nothing changed
  // and must manage without the heap.
  const size_t requests = heap_requests();
  context.draw(Type::POINT_LIST, 0, 1);
  EXPECT_EQ(context.submit(), Result::OK);
  EXPECT_EQ(heap_requests(), requests);

  // The state is the same as for the draws before, so a failure is met only if the driver makes
  // these calls again for an unchanged draw.
  for (const char* function : {"pw_gpuprogram_loadsamplers", "pw_gpuprogram_loadexecutable"}) {
    fail_call(function);
    context.draw(Type::POINT_LIST, 0, 1);
    expect_draw(nullptr);
  }
}

TEST_F(Draws, TheStreamDecidesWhetherPositionsAreOnTheScreenAlready) {
  context.set_stream(vertex_buffer(16, SCREEN));
  EXPECT_EQ(submitted_calls(), (Calls{"pw_state_enables(4096, 0)", "pw_state_enables(8192, 0)"}));
  // This refused command leaves the bound stream alone, as the query shows. The back buffer below
  // is refused as well, being no vertex buffer, but there the old stream is gone afterwards.
  context.add(Command::CMD_SET_STREAM_SOURCE, SetStreamSourceCommand{1, nullptr, 0});
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  EXPECT_EQ(driver.call(&Callbacks::query_stream, {context.handle()}).bound, 1u);
  context.set_stream(context.back_buffer());
  EXPECT_EQ(context.submit(), Result::E_FAIL);
  EXPECT_EQ(driver.call(&Callbacks::query_stream, {context.handle()}).bound, 0u);
  context.set_stream(nullptr);
  EXPECT_EQ(submitted_calls(), (Calls{"pw_state_enables(4096, 1)", "pw_state_enables(8192, 1)"}));
}

TEST_F(Draws, ProcessingStaysWithinBothBuffers) {
  const Resource destination = vertex_buffer(4 * 16, SCREEN);
  // Source start, destination start and count: 7 + 3 reaches the end of the 10 source vertices and
  // 1 + 3 the end of the 4 in the destination.
  context.process_vertices({7, 1, 3, destination});
  EXPECT_EQ(submitted_calls("pw_process"), Calls{"pw_process_vertices(7, 1, 3, 1)"});
  // One vertex too many in the source, then in the destination, then a count that would wrap to 0
  // when 1 is added. A destination start at the very end is refused even for no vertices. The rest
  // have no destination, one that is no vertex buffer, or an unknown mode.
  const ProcessVerticesCommand refused[] = {
      {8, 0, 3, destination},
      {0, 2, 3, destination},
      {1, 1, 0xffffffff, destination},
      {0, 4, 0, destination},
      {0, 0, 1, nullptr},
      {0, 0, 1, context.back_buffer()},
      {0, 0, 1, destination, ProcessMode{2}},
  };
  for (const ProcessVerticesCommand& command : refused) {
    context.process_vertices(command);
    // The empty prefix lets every call through the filter, so a refused command must make no call
    // at all.
    EXPECT_EQ(submitted_calls("", Result::E_FAIL), Calls{}) << &command - refused;
  }
}

TEST_F(Draws, ProcessingNeedsRoomForWhatTheStateProduces) {
  // Both buffers have 100 bytes, ample for one vertex of any format used here, so a refusal comes
  // from the formats and not from the size.
  const auto fits = [&](VertexFormat source, VertexFormat destination, ProcessMode mode = ProcessMode::COPY_ALL) {
    context.set_stream(vertex_buffer(100, source));
    context.process_vertices({0, 0, 1, vertex_buffer(100, destination), mode});
    return !failed(context.submit());
  };
  // The source must still need transforming and the destination must hold transformed positions.
  // What the source carries then needs a place of at least its size: two coordinates fit in a set
  // of three but not in one. When only computed values are written, merely copied ones need no
  // room.
  EXPECT_FALSE(fits(SCREEN, SCREEN));
  EXPECT_FALSE(fits(PLAIN, PLAIN));
  EXPECT_FALSE(fits(PLAIN, SCREEN.with_normal()));
  EXPECT_FALSE(fits(PLAIN.with_diffuse(), SCREEN));
  EXPECT_FALSE(fits(PLAIN.with_specular(), SCREEN.with_diffuse()));
  EXPECT_FALSE(fits(PLAIN.with_set(2), SCREEN.with_set(1)));
  EXPECT_TRUE(fits(PLAIN.with_set(2), SCREEN.with_set(3)));
  EXPECT_TRUE(fits(PLAIN.with_diffuse().with_specular().with_set(2), SCREEN, ProcessMode::COMPUTED_ONLY));

  // The runtime's default was this context's first request for lighting, so only now does it come on.
  context.set(RS::LIGHTING, true);
  EXPECT_FALSE(fits(PLAIN, SCREEN));
  // Lighting now supplies the diffuse colour. The source's specular colour needs no place while
  // specular lighting is off, but turning that on makes the driver ask for one.
  EXPECT_TRUE(fits(PLAIN.with_specular(), SCREEN.with_diffuse()));
  context.set(RS::SPECULAR_ENABLE, true);
  EXPECT_FALSE(fits(PLAIN, SCREEN.with_diffuse()));
  context.set(RS::LIGHTING, false);
  context.set(RS::FOG_ENABLE, true);
  context.set(RS::FOG_VERTEX_MODE, FogMode::LINEAR);
  EXPECT_FALSE(fits(PLAIN, SCREEN));
  context.set(RS::FOG_ENABLE, false);

  // Stage 1 repeats the set of stage 0 and needs none of its own; stage 2 generates three coordinates.
  for (const uint32_t stage : {1, 2}) context.set_colour_rule(stage, {StageOperation::MODULATE});
  context.set(1, StageState::COORDINATE_INDEX, 0);
  context.set(2, StageState::COORDINATE_INDEX, CoordinateGeneration::POSITION);
  // The first destination set serves stage 0 and the second stage 2. The three refusals below make
  // the second too small, then the first, and then leave the second out.
  EXPECT_TRUE(fits(PLAIN.with_set(2), SCREEN.with_set(2).with_set(3)));
  EXPECT_FALSE(fits(PLAIN.with_set(2), SCREEN.with_set(2).with_set(2)));
  EXPECT_FALSE(fits(PLAIN.with_set(2), SCREEN.with_set(1).with_set(3)));
  EXPECT_FALSE(fits(PLAIN.with_set(2), SCREEN.with_set(2)));
}

// Stage 1 would generate three coordinates, but stage 0 ends the cascade: nothing is computed, so the vertex's set is
// copied, and needs room for all of it.
TEST_F(Draws, ProcessingFindsRoomForTheStagesBeforeTheFirstDisabledOneAlone) {
  const auto fits = [&](VertexFormat destination) {
    context.set_stream(vertex_buffer(100, PLAIN.with_set(2)));
    context.process_vertices({0, 0, 1, vertex_buffer(100, destination)});
    return !failed(context.submit());
  };
  context.set_colour_rule(0, {StageOperation::DISABLE});
  context.set_alpha_rule(0, {StageOperation::DISABLE});
  context.set_colour_rule(1, {StageOperation::MODULATE});
  context.set(1, StageState::COORDINATE_INDEX, CoordinateGeneration::POSITION);
  context.set(1, StageState::TRANSFORM_FLAGS, 2);
  EXPECT_TRUE(fits(SCREEN.with_set(2)));
  // No stage uses the two coordinates, yet one place is too few to copy them.
  EXPECT_FALSE(fits(SCREEN.with_set(1)));
}

// The floats that a program would write are put there beforehand.
TEST_F(Draws, ProcessingConvertsJustWhatWasWrittenToFixedPoint) {
  const VertexFormat format =
      VertexFormat(PositionKind::TRANSFORMED_FIXED).with_diffuse().with_set(3, CoordinateFormat::FIXED);
  const std::vector<uint32_t> vertex = {
      bits_of(1.5f), bits_of(-1e9f), bits_of(1e9f),  bits_of(std::numeric_limits<float>::quiet_NaN()),
      bits_of(1.0f), bits_of(0.25f), bits_of(-2.0f), bits_of(1.0f)};
  // The destination holds two equal vertices and only the second is processed. The first must come
  // back bit for bit, which shows that the conversion keeps to the processed range.
  std::vector<uint32_t> words = vertex;
  words.insert(words.end(), vertex.begin(), vertex.end());
  const Resource destination = context.create_vertices(format, words);
  context.set(0, StageState::TRANSFORM_FLAGS, 2);
  context.process_vertices({0, 1, 1, destination});
  EXPECT_EQ(context.submit(), Result::OK);

  words = vertex;
  // Fixed point has 16 fractional bits, so 1.5 becomes 0x18000 and 0.25 becomes 0x4000. Values out
  // of range stop at the nearest limit, and a NaN becomes 0. The diffuse word is no coordinate and
  // stays. So does the third coordinate, because the transform flags of 2 mean that only two were
  // written.
  words.insert(words.end(), {0x18000, 0x80000000, 0x7fffffff, 0, bits_of(1.0f), 0x4000, 0xfffe0000, bits_of(1.0f)});
  EXPECT_EQ(context.read_buffer<uint32_t>(destination), words);

  // While the destination is locked, processing into it is refused before any call is made.
  context.lock(destination);
  context.process_vertices({0, 0, 1, destination});
  EXPECT_EQ(submitted_calls("pw_process", Result::E_FAIL), Calls{});
}

}  // namespace
}  // namespace tessu::test
