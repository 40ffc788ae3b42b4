// Short sequences of commands in which something might outlast its welcome, each with a colour known by hand.
#include <algorithm>

#include "platform/host/paintwren/draw/control.h"
#include "tests/driver/fixture.h"

namespace tessu::test {
namespace {

using namespace host;
using Operation = StageOperation;
using Source = ArgumentSource;

constexpr uint32_t BLACK = 0xff000000, RED = 0xffff0000, GREEN = 0xff00ff00, BLUE = 0xff0000ff, WHITE = 0xffffffff;
constexpr uint32_t YELLOW = RED | GREEN, CYAN = GREEN | BLUE;
constexpr uint32_t NOTHING = 0;
constexpr float NEAREST = 0, NEARER = 0.25f, FARTHER = 0.5f;
constexpr uint32_t EVERY_PIXEL = SCREEN_WIDTH * SCREEN_HEIGHT;

// The middles of the texels.
constexpr float AT_RED = 0.125f, AT_GREEN = 0.375f, AT_BLUE = 0.625f, AT_WHITE = 0.875f;

constexpr VertexFormat COLOURED = VertexFormat(PositionKind::FLOAT).with_diffuse();

struct Vertex {
  Vector3 position;
  uint32_t diffuse;
  float u, v;
};

// On the screen already, where no state of the vertex pipeline moves it.
struct ScreenVertex {
  float x, y, z, reciprocal_w;
  uint32_t diffuse;
};
constexpr VertexFormat ON_SCREEN = VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse();

// A triangle over the whole screen at that depth.
std::vector<ScreenVertex> cover(float z, uint32_t colour) {
  return {{0, 0, z, 1, colour}, {2 * SCREEN_WIDTH, 0, z, 1, colour}, {0, 2 * SCREEN_HEIGHT, z, 1, colour}};
}

uint32_t pixels_of_colour(const Image& image, uint32_t colour) {
  return static_cast<uint32_t>(std::count(image.pixels.begin(), image.pixels.end(), colour));
}

class Sequences : public DriverTest {
 protected:
  Sequences() {
    context.begin_scene();
    set_point(CYAN, AT_GREEN);
  }

  Resource create_stripes() { return context.create_texture({4, 1, {RED, GREEN, BLUE, WHITE}}); }

  // In the middle of the screen.
  void set_point(uint32_t diffuse, float u) {
    context.set_stream(context.create_vertices(COLOURED.with_set(2), std::vector<Vertex>{{{}, diffuse, u, 0}}));
  }

  // The colours of all the pixels that the waiting commands draw, run together.
  uint32_t drawn(Result expected = Result::OK) {
    EXPECT_EQ(context.submit(), expected);
    EXPECT_EQ(take_draw_faults(), "");
    uint32_t colours = NOTHING;
    for (const uint32_t pixel : context.read_image(context.back_buffer()).pixels) colours |= pixel;
    context.clear(NOTHING);
    return colours;
  }

  uint32_t draw_point(Result expected = Result::OK) {
    context.clear(NOTHING);
    context.draw(PrimitiveType::POINT_LIST, 0, 1);
    return drawn(expected);
  }

  const Resource stripes = create_stripes();
};

TEST_F(Sequences, AVertexProgramIsLinkedToThePixelProgramOfItsDraw) {
  context.set_texture(0, stripes);
  EXPECT_EQ(draw_point(), GREEN);
  context.set_texture(0, nullptr);
  EXPECT_EQ(draw_point(), CYAN);

  context.set_texture(0, stripes);
  context.set(RenderState::LIGHTING, true);
  context.set(RenderState::AMBIENT, WHITE);
  context.set_material({{1, 1, 1, 1}, {1, 1, 1, 1}});
  EXPECT_EQ(draw_point(), GREEN);

  // The vertex state stays the same, while the pixel program reads one input fewer and then one more.
  context.set_colour_rule(0, {Operation::SELECT_ARGUMENT_1});
  EXPECT_EQ(draw_point(), GREEN);
  context.set_colour_rule(0, {Operation::SUBTRACT, Source::DIFFUSE, Source::TEXTURE});
  EXPECT_EQ(draw_point(), RED | BLUE);
}

TEST_F(Sequences, ATextureMatrixMovesTheCoordinatesOnlyWhileTheStageCountsThem) {
  Matrix to_blue = IDENTITY_MATRIX;
  to_blue.m[3][0] = AT_BLUE - AT_GREEN;
  context.set_texture(0, stripes);
  context.set_transform(TransformKind::TEXTURE_0, to_blue);
  EXPECT_EQ(draw_point(), GREEN);
  context.set(0, StageState::TRANSFORM_FLAGS, 2);
  EXPECT_EQ(draw_point(), BLUE);
  context.set(0, StageState::TRANSFORM_FLAGS, 0);
  EXPECT_EQ(draw_point(), GREEN);
}

// Whatever the matrix gives for w, only projected coordinates are divided, and then by the last that the count takes.
TEST_F(Sequences, ATextureMatrixDividesTheCoordinatesOnlyWhenTheyAreProjected) {
  Matrix matrix = IDENTITY_MATRIX;
  matrix.m[3][1] = matrix.m[3][2] = AT_GREEN / AT_BLUE;
  matrix.m[3][3] = AT_GREEN / AT_RED;
  context.set_texture(0, stripes);
  context.set_transform(TransformKind::TEXTURE_0, matrix);
  const struct {
    uint32_t flags, colour;
  } cases[] = {{2, GREEN}, {3, GREEN}, {2 | TRANSFORM_PROJECTED, BLUE}, {3 | TRANSFORM_PROJECTED, BLUE}};
  for (const auto& [flags, colour] : cases) {
    context.set(0, StageState::TRANSFORM_FLAGS, flags);
    EXPECT_EQ(draw_point(), colour) << std::hex << flags;
  }
}

TEST_F(Sequences, LightThatAddsUpBeyondWhiteLeavesTheVertexWhite) {
  constexpr uint32_t GREY = 0xff808080;
  const struct {
    Vector3 position, normal;
    float u, v;
  } facing_the_eye = {{}, {0, 0, -1}, 0, 0};
  context.set_stream(context.create_vertices(VertexFormat(PositionKind::FLOAT).with_normal().with_set(2),
                                             std::vector{facing_the_eye}));
  context.set_texture(0, context.create_texture({1, 1, {GREY}}));
  context.set(RenderState::LIGHTING, true);
  context.set_material({{0.9f, 0.9f, 0.9f, 1}});
  const LightRecord white = {LightType::DIRECTIONAL, {1, 1, 1, 1}, {}, {}, {}, {0, 0, 1}, 0, {}};
  for (const uint32_t light : {0, 1}) {
    context.set_light(light, white);
    context.enable_light(light, true);
  }
  EXPECT_EQ(draw_point(), GREY);
}

// The normal, or the sight line's reflection in it, as it faces the eye: u from x, sampled at a point. The normal is
// of unit length however the world scales it or the vertex gives it, with lighting off and no normalisation asked for.
TEST_F(Sequences, AGeneratedNormalOrReflectionIsOfUnitLengthWhateverTheWorldAndTheVertexMakeIt) {
  struct Ahead {
    Vector3 position, normal;
  };
  const struct {
    const char* what;
    CoordinateGeneration generation;
    float scale;
    Vector3 normal;
    uint32_t colour;
  } cases[] = {
      {"normal, long", CoordinateGeneration::NORMAL, 1, {1.2f, 0, -1.6f}, WHITE},                  // u = 0.8, not 1.1
      {"normal, scaled world", CoordinateGeneration::NORMAL, 2, {-0.6f, 0, -0.8f}, RED},           // 0.2, not 0.35
      {"reflection, long", CoordinateGeneration::REFLECTION, 1, {-1.2f, 0, -1.6f}, RED},           // 0.02, not -1.42
      {"reflection, scaled world", CoordinateGeneration::REFLECTION, 2, {0.6f, 0, -0.8f}, WHITE},  // 0.98, not 0.62
  };
  context.set_texture(0, stripes);
  context.set(0, StageState::MAGNIFY_FILTER, Filter::POINT);
  context.set(0, StageState::MINIFY_FILTER, Filter::POINT);
  context.set_colour_rule(0, {Operation::SELECT_ARGUMENT_1});
  for (const auto& [what, generation, scale, normal, colour] : cases) {
    Matrix world = IDENTITY_MATRIX;
    for (int axis = 0; axis < 3; ++axis) world.m[axis][axis] = scale;
    context.set_transform(TransformKind::WORLD, world);
    const std::vector<Ahead> vertex = {{{0, 0, 0.25f}, normal}};
    context.set_stream(context.create_vertices(VertexFormat(PositionKind::FLOAT).with_normal(), vertex));
    context.set(0, StageState::COORDINATE_INDEX, generation);
    EXPECT_EQ(draw_point(), colour) << what;
  }
}

// Linear vertex fog that starts and ends between the left edge and the right: the factor of each vertex is held to
// 0..1 before it is interpolated, so the fog thickens evenly from the left, where pixel 0 has its centre, to the right.
TEST_F(Sequences, VertexFogThatStartsAndEndsWithinAPolygonFadesEvenlyAcrossIt) {
  constexpr float NEAR = 0, FAR = 0.9375f;
  const std::vector<Vertex> corners = {{{-1, -1, NEAR}, WHITE, 0, 0},
                                       {{-1, 1, NEAR}, WHITE, 0, 0},
                                       {{1, -1, FAR}, WHITE, 0, 0},
                                       {{1, 1, FAR}, WHITE, 0, 0}};
  context.set(RenderState::FOG_ENABLE, true);
  context.set(RenderState::FOG_VERTEX_MODE, FogMode::LINEAR);
  context.set(RenderState::FOG_COLOUR, BLACK);
  context.set(RenderState::FOG_START, 0.5f);
  context.set(RenderState::FOG_END, 0.75f);
  context.clear(NOTHING);
  context.draw_vertices(PrimitiveType::TRIANGLE_STRIP, COLOURED.with_set(2), corners);
  EXPECT_EQ(context.submit(), Result::OK);
  EXPECT_EQ(take_draw_faults(), "");

  const Image picture = context.read_image(context.back_buffer());
  for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
    const float clear = 1 - static_cast<float>(x) / SCREEN_WIDTH;
    EXPECT_NEAR(picture.at(x, SCREEN_HEIGHT / 2) >> 16 & 0xff, clear * 0xff, 2) << x;
  }
}

// A white colour and a highlight add up beyond white, which the fog then blends as white.
TEST_F(Sequences, FogBlendsTheSumOfAColourAndItsHighlightAsAColour) {
  constexpr uint32_t HALF_CLEAR_GREY_HIGHLIGHT = 0x80404040, GREY = 0xff808080;
  const struct {
    Vector3 position;
    uint32_t diffuse, specular;
  } bright = {{}, WHITE, HALF_CLEAR_GREY_HIGHLIGHT};
  context.set_stream(context.create_vertices(COLOURED.with_specular(), std::vector{bright}));
  context.set(RenderState::SPECULAR_ENABLE, true);
  EXPECT_EQ(draw_point(), WHITE);

  // Without a mode, the vertex's specular alpha is its fog factor.
  context.set(RenderState::FOG_ENABLE, true);
  context.set(RenderState::FOG_COLOUR, BLACK);
  EXPECT_EQ(draw_point(), GREY);
}

TEST_F(Sequences, AStateWithoutAProgramIsRefusedEveryTime) {
  EXPECT_EQ(draw_point(), CYAN);
  context.set(RenderState::LIGHTING, true);
  context.set(RenderState::DIFFUSE_MATERIAL_SOURCE, MaterialSource{4});
  EXPECT_EQ(draw_point(Result::E_FAIL), NOTHING);
  EXPECT_EQ(draw_point(Result::E_FAIL), NOTHING);
  context.set(RenderState::LIGHTING, false);
  EXPECT_EQ(draw_point(), CYAN);
}

TEST_F(Sequences, IndicesCountFromTheBaseVertexAndNeverLeaveTheBuffer) {
  const std::vector<Vertex> vertices = {{{}, RED}, {{}, GREEN}, {{}, BLUE}};
  context.set_stream(context.create_vertices(COLOURED.with_set(2), vertices));
  const struct {
    int32_t base;
    uint32_t minimum, index, colour;
  } cases[] = {
      {0, 0, 1, GREEN}, {1, 0, 1, BLUE}, {-2, 2, 2, RED}, {2, 0, 1, BLACK}, {-2, 2, 0, BLACK}, {1, 0, ~0u, BLACK},
  };
  context.clear(NOTHING);
  for (const auto& [base, minimum, index, colour] : cases) {
    context.set_indices(context.create_indices(std::vector{index}));
    context.draw_indexed({PrimitiveType::POINT_LIST, base, 1, 0, 1, minimum});
    EXPECT_EQ(drawn(), colour) << base << " + " << index;
  }
}

TEST_F(Sequences, ProcessingLeavesTheStagesAsTheyWere) {
  constexpr VertexFormat PROCESSED = VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse().with_set(2);
  context.set_texture(0, stripes);
  context.process_vertices({0, 0, 1, vertex_buffer(28, PROCESSED)});
  EXPECT_EQ(draw_point(), GREEN);

  // With a count the stage is active in processing too, and what comes out can be drawn.
  const Resource processed = vertex_buffer(28, PROCESSED);
  context.set(0, StageState::TRANSFORM_FLAGS, 2);
  context.process_vertices({0, 0, 1, processed});
  context.set_stream(processed);
  EXPECT_EQ(draw_point(), GREEN);
}

TEST_F(Sequences, AStageReadsTheSetThatItNamesInThatSetsFormat) {
  const struct {
    Vector3 position;
    int32_t fixed_set;
    float float_set[3];
  } vertex = {{}, to_fixed(AT_BLUE), {AT_WHITE, 0, 0}};
  const VertexFormat format = VertexFormat(PositionKind::FLOAT).with_set(1, CoordinateFormat::FIXED).with_set(3);
  const Resource stream = context.create_vertices(format, std::vector{vertex});

  // The last stage, which is beyond the number of sets. A set that is missing reads as the origin.
  constexpr uint32_t STAGE = 3;
  context.set_texture(STAGE, stripes);
  context.set_colour_rule(STAGE, {Operation::SELECT_ARGUMENT_1});
  // The stages between drop out for want of a texture, and leave the cascade going.
  for (uint32_t stage = 1; stage < STAGE; ++stage) context.set_colour_rule(stage, {Operation::MODULATE});
  for (const bool stream_first : {true, false}) {
    uint32_t set = 0;
    for (const uint32_t colour : {BLUE, WHITE, RED}) {
      if (stream_first) context.set_stream(stream);
      context.set(STAGE, StageState::COORDINATE_INDEX, set++);
      if (!stream_first) context.set_stream(stream);
      EXPECT_EQ(draw_point(), colour);
    }
  }

  context.set_colour_rule(STAGE, {Operation::SELECT_ARGUMENT_1, Source::SPECULAR});
  EXPECT_EQ(draw_point(), BLACK);
}

TEST_F(Sequences, OnlyAStageThatSamplesWrapsItsCoordinates) {
  // From white to red, which are neighbours the short way round.
  const std::vector<Vertex> line = {{{-0.9f, 0, 0}, BLACK | 0xff00, AT_WHITE}, {{0.9f, 0, 0}, BLACK, AT_RED}};
  const auto draw_line = [&] {
    context.clear(NOTHING);
    context.draw_vertices(PrimitiveType::LINE_LIST, COLOURED.with_set(2), line);
    return context.read_image(context.back_buffer());
  };
  const auto shows_blue = [](const Image& image) { return pixels_of_colour(image, BLUE) != 0; };

  const Image untextured = draw_line();
  context.set_colour_rule(1, {Operation::SELECT_ARGUMENT_1, Source::CURRENT});
  context.set_alpha_rule(1, {Operation::SELECT_ARGUMENT_1, Source::CURRENT});
  context.set(RenderState::WRAP_1, ~0u);
  EXPECT_EQ(draw_line(), untextured);

  context.set_texture(0, stripes);
  context.set_colour_rule(0, {Operation::SELECT_ARGUMENT_1});
  EXPECT_TRUE(shows_blue(draw_line()));
  context.set(RenderState::WRAP_0, 1);
  EXPECT_FALSE(shows_blue(draw_line()));
  EXPECT_EQ(context.submit(), Result::OK);
}

TEST_F(Sequences, FlatShadingHoldsTheColoursButNotTheCoordinates) {
  const std::vector<Vertex> line = {{{-0.9f, 0, 0}, CYAN, AT_GREEN}, {{0.9f, 0, 0}, YELLOW, AT_BLUE}};
  context.set(RenderState::SHADE_MODE, ShadeMode::FLAT);
  for (const Resource& texture : {Resource{}, stripes}) {
    context.clear(NOTHING);
    context.set_texture(0, texture);
    context.draw_vertices(PrimitiveType::LINE_LIST, COLOURED.with_set(2), line);
    EXPECT_EQ(drawn(), CYAN);
  }
}

TEST_F(Sequences, WhatAStageReadsFollowsEachChangeOfOperationOrArgument) {
  context.set(RenderState::TEXTURE_FACTOR, YELLOW);
  context.set_texture(0, stripes);
  context.set_alpha_rule(0, {Operation::SELECT_ARGUMENT_1, Source::FACTOR});
  context.set_colour_rule(0, {Operation::SELECT_ARGUMENT_1, Source::FACTOR, Source::TEXTURE});
  EXPECT_EQ(draw_point(), YELLOW);
  context.set(0, StageState::COLOUR_OPERATION, Operation::SELECT_ARGUMENT_2);
  EXPECT_EQ(draw_point(), GREEN);
  context.set(0, StageState::COLOUR_ARGUMENT_2, Source::DIFFUSE);
  EXPECT_EQ(draw_point(), CYAN);

  // Without its texture the stage drops out, and it comes back with it.
  context.set(0, StageState::COLOUR_ARGUMENT_2, Source::TEXTURE);
  context.set_texture(0, nullptr);
  EXPECT_EQ(draw_point(), CYAN);
  context.set_texture(0, stripes);
  EXPECT_EQ(draw_point(), GREEN);
}

TEST_F(Sequences, AStageWhoseColourIsDisabledEndsTheCascade) {
  context.set_texture(0, stripes);
  context.set_texture(2, context.create_texture({1, 1, {BLUE}}));
  context.set_colour_rule(1, {Operation::SELECT_ARGUMENT_1, Source::CURRENT});
  context.set_colour_rule(2, {Operation::SELECT_ARGUMENT_1});
  context.set_alpha_rule(2, {Operation::SELECT_ARGUMENT_1});
  EXPECT_EQ(draw_point(), BLUE);

  // The later stage is left as it was, and whatever its alpha, the disabled colour stops both halves before it.
  context.set(1, StageState::COLOUR_OPERATION, Operation::DISABLE);
  EXPECT_EQ(draw_point(), GREEN);
  context.set_alpha_rule(1, {Operation::SELECT_ARGUMENT_1, Source::CURRENT});
  EXPECT_EQ(draw_point(), GREEN);
  context.set(0, StageState::COLOUR_OPERATION, Operation::DISABLE);
  EXPECT_EQ(draw_point(), CYAN);

  // An alpha that is disabled alone stops nothing.
  context.set(0, StageState::COLOUR_OPERATION, Operation::MODULATE);
  context.set_colour_rule(1, {Operation::SELECT_ARGUMENT_1, Source::CURRENT});
  context.set_alpha_rule(1, {Operation::DISABLE});
  EXPECT_EQ(draw_point(), BLUE);
}

TEST_F(Sequences, ATextureIsSampledAsItsStageSaysWhereverElseItHasBeenBound) {
  set_point(WHITE, 1 + AT_GREEN);
  context.set_texture(0, stripes);
  EXPECT_EQ(draw_point(), GREEN);

  context.set(1, StageState::ADDRESS_U, AddressMode::CLAMP);
  context.set_texture(1, stripes);
  EXPECT_EQ(draw_point(), GREEN);
  context.set_texture(1, nullptr);
  EXPECT_EQ(draw_point(), GREEN);

  Context other(driver);
  other.set(0, StageState::ADDRESS_U, AddressMode::MIRROR);
  other.set_texture(0, stripes);
  EXPECT_EQ(other.submit(), Result::OK);
  EXPECT_EQ(draw_point(), GREEN);
}

// Lighting, fog by distance and generated coordinates belong to the vertex pipeline, which such a vertex has been
// through already.
TEST_F(Sequences, AQuadOnTheScreenAlreadyKeepsItsOwnColoursFogAndCoordinates) {
  struct ScreenVertex {
    float x, y, z, reciprocal_w;
    uint32_t diffuse, specular;
    float u, v;
  };
  constexpr VertexFormat SCREEN =
      VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse().with_specular().with_set(2);
  // Every pixel, or NOTHING when they differ.
  const auto draw_quad = [&](uint32_t fog_alpha) {
    std::vector<ScreenVertex> corners;
    for (const int32_t y : {0, SCREEN_HEIGHT}) {
      for (const int32_t x : {0, SCREEN_WIDTH}) {
        corners.push_back({float(x), float(y), 0.5f, 1, WHITE, fog_alpha << 24 | 0x123456, AT_GREEN, 0});
      }
    }
    context.clear(NOTHING);
    context.draw_vertices(PrimitiveType::TRIANGLE_STRIP, SCREEN, corners);
    EXPECT_EQ(context.submit(), Result::OK);
    EXPECT_EQ(take_draw_faults(), "");
    const std::vector<uint32_t> pixels = context.read_image(context.back_buffer()).pixels;
    const bool is_even = std::all_of(pixels.begin(), pixels.end(), [&](uint32_t pixel) { return pixel == pixels[0]; });
    return is_even ? pixels[0] : NOTHING;
  };

  context.set_texture(0, stripes);
  context.set(0, StageState::COORDINATE_INDEX, CoordinateGeneration::POSITION);
  context.set(RenderState::LIGHTING, true);
  context.set(RenderState::AMBIENT, BLACK);
  context.set_material({{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 1});
  context.set_light(0, {LightType::DIRECTIONAL, {1, 1, 1, 1}, {}, {1, 1, 1, 1}, {}, {0, 0, 1}, 0, {}});
  context.enable_light(0, true);
  EXPECT_EQ(draw_quad(0xff), GREEN);

  context.set(RenderState::FOG_ENABLE, true);
  context.set(RenderState::FOG_COLOUR, BLUE);
  context.set(RenderState::FOG_START, 0.0f);
  context.set(RenderState::FOG_END, 1.0f);
  context.set(RenderState::FOG_DENSITY, 1.0f);
  for (const FogMode mode : {FogMode::NONE, FogMode::EXPONENTIAL, FogMode::EXPONENTIAL_SQUARED, FogMode::LINEAR}) {
    context.set(RenderState::FOG_VERTEX_MODE, mode);
    EXPECT_EQ(draw_quad(0xff), GREEN) << static_cast<int>(mode);
    EXPECT_EQ(draw_quad(0), BLUE) << static_cast<int>(mode);
  }
}

// A depth surface that the context has let go of tests no draw, and neither does one made for later until a target
// change names it. That one then tests as the depth states set meanwhile ask.
TEST_F(Sequences, ADrawIsDepthTestedOnlyByTheSurfaceThatTheLastTargetChangeLeftBound) {
  // Behind whatever depth surface the context holds, once that is cleared to NEARER.
  const auto draw_behind = [&](Context& tested) {
    tested.clear(NOTHING, NEARER);
    tested.begin_scene();
    tested.draw_vertices(PrimitiveType::TRIANGLE_LIST, ON_SCREEN, cover(FARTHER, WHITE));
    tested.end_scene();
    EXPECT_EQ(tested.submit(), Result::OK);
    EXPECT_EQ(take_draw_faults(), "");
    uint32_t colours = NOTHING;
    for (const uint32_t pixel : tested.read_image(tested.back_buffer()).pixels) colours |= pixel;
    return colours;
  };
  const auto depth_word = [](Context& tested, const Resource& depth_surface) {
    const uint32_t word = *reinterpret_cast<const uint32_t*>(tested.lock(depth_surface).address);
    tested.unlock(depth_surface);
    return word;
  };

  for (const bool is_destroyed : {false, true}) {
    SCOPED_TRACE(is_destroyed ? "destroyed" : "released");
    Context tested(driver);
    const Resource automatic = tested.depth_buffer();
    tested.set(RenderState::DEPTH_FUNCTION, CompareFunction::LESS);
    tested.set(RenderState::DEPTH_ENABLE, true);
    EXPECT_EQ(draw_behind(tested), NOTHING);
    tested.set(RenderState::DEPTH_ENABLE, false);
    if (is_destroyed) {
      tested.destroy(automatic);
    } else {
      tested.set_render_target(tested.back_buffer());
      const uint32_t held = depth_word(tested, automatic);
      tested.clear(NOTHING);
      EXPECT_EQ(depth_word(tested, automatic), held) << "a clear reached the released surface";
    }
    tested.set(RenderState::DEPTH_ENABLE, true);
    EXPECT_EQ(draw_behind(tested), WHITE);

    const Resource later = tested.create_depth_surface(SCREEN_WIDTH, SCREEN_HEIGHT, Format::DEPTH_24_STENCIL_8);
    EXPECT_EQ(draw_behind(tested), WHITE);
    tested.set_render_target(tested.back_buffer(), later);
    EXPECT_EQ(draw_behind(tested), NOTHING);
  }
}

// What the runtime does when the device is reset: it makes a back buffer, which is drawn into from then on, even while
// the one before it lives.
TEST_F(Sequences, ASecondBackBufferIsDrawnIntoAsItIsMade) {
  context.clear(NOTHING);
  context.end_scene();
  const Resource second = context.create(
      surface_request(ResourceKind::BACK_BUFFER, SCREEN_WIDTH, SCREEN_HEIGHT, Format::ARGB_8888, USAGE_RENDER_TARGET));
  context.begin_scene();
  context.clear(RED);
  context.draw(PrimitiveType::POINT_LIST, 0, 1);
  EXPECT_EQ(context.submit(), Result::OK);
  EXPECT_EQ(take_draw_faults(), "");

  const Image picture = context.read_image(second);
  EXPECT_EQ(pixels_of_colour(picture, CYAN), 1u);
  EXPECT_EQ(pixels_of_colour(picture, RED), EVERY_PIXEL - 1);
  EXPECT_EQ(pixels_of_colour(context.read_image(context.back_buffer()), NOTHING), EVERY_PIXEL);
}

// The depth surface made after a back buffer is the runtime's own, made again in the new size, and tests each draw as
// the depth states set while there was none ask.
TEST_F(Sequences, ABackBufferAndDepthSurfaceMadeAgainAreDrawnIntoAsTheyAreMade) {
  context.end_scene();
  context.set(RenderState::DEPTH_ENABLE, false);
  context.destroy(context.depth_buffer());
  context.destroy(context.back_buffer());
  context.set(RenderState::DEPTH_FUNCTION, CompareFunction::LESS);
  context.set(RenderState::DEPTH_ENABLE, true);
  const Resource back_buffer = context.create(
      surface_request(ResourceKind::BACK_BUFFER, SCREEN_WIDTH, SCREEN_HEIGHT, Format::ARGB_8888, USAGE_RENDER_TARGET));
  context.create_depth_surface(SCREEN_WIDTH, SCREEN_HEIGHT, Format::DEPTH_24_STENCIL_8);

  const struct {
    float z;
    uint32_t colour, shown;
  } covers[] = {{FARTHER, WHITE, NOTHING}, {NEAREST, CYAN, CYAN}};
  context.clear(NOTHING, NEARER);
  context.begin_scene();
  for (const auto& [z, colour, shown] : covers) {
    context.draw_vertices(PrimitiveType::TRIANGLE_LIST, ON_SCREEN, cover(z, colour));
    EXPECT_EQ(context.submit(), Result::OK);
    EXPECT_EQ(take_draw_faults(), "");
    EXPECT_EQ(pixels_of_colour(context.read_image(back_buffer), shown), EVERY_PIXEL) << z;
  }
}

// A present shows the back buffer and leaves the target that the application set: a clear after it covers all of that
// target, which is larger than the back buffer, a draw lands in it, and blend factors suit its format, which has no
// alpha to read.
TEST_F(Sequences, ATargetThatTheApplicationSetStaysTheTargetThroughAPresent) {
  context.clear(NOTHING);
  context.end_scene();
  const Resource offscreen =
      context.create_surface(2 * SCREEN_WIDTH, 2 * SCREEN_HEIGHT, Format::RGB_565, USAGE_RENDER_TARGET);
  context.set_render_target(offscreen);
  context.present();
  context.set(RenderState::SOURCE_BLEND, Blend::DESTINATION_ALPHA);
  EXPECT_EQ(submitted_calls("pw_blend_func"), Calls{"pw_blend_func(1, 0, 1, 0)"});

  context.clear(RED);
  context.begin_scene();
  context.draw(PrimitiveType::POINT_LIST, 0, 1);
  EXPECT_EQ(context.submit(), Result::OK);
  EXPECT_EQ(take_draw_faults(), "");
  const Image picture = context.read_image(offscreen);
  EXPECT_EQ(pixels_of_colour(picture, CYAN), 1u);
  EXPECT_EQ(pixels_of_colour(picture, RED), picture.pixels.size() - 1);
  EXPECT_EQ(pixels_of_colour(context.read_image(context.back_buffer()), NOTHING), EVERY_PIXEL);
}

// The last vertex's pixel is drawn only while the state asks for it, and the joins between lines either way.
TEST_F(Sequences, ALineStripEndsOnItsLastPixelOnlyWhileTheStateAsksForIt) {
  constexpr int32_t LEFT = 2, RIGHT = 8, TOP = 2, BOTTOM = 7;
  const std::vector<ScreenVertex> strip = {
      {LEFT, TOP, NEAREST, 1, WHITE}, {RIGHT, TOP, NEAREST, 1, WHITE}, {RIGHT, BOTTOM, NEAREST, 1, WHITE}};
  constexpr uint32_t WITH_LAST_PIXEL = RIGHT - LEFT + 1 + BOTTOM - TOP;
  for (const bool last_pixel : {true, false}) {
    SCOPED_TRACE(last_pixel ? "on" : "off");
    context.set(RenderState::LAST_PIXEL, last_pixel);
    context.clear(NOTHING);
    context.draw_vertices(PrimitiveType::LINE_STRIP, ON_SCREEN, strip);
    EXPECT_EQ(context.submit(), Result::OK);
    EXPECT_EQ(take_draw_faults(), "");
    const Image picture = context.read_image(context.back_buffer());
    EXPECT_EQ(picture.at(RIGHT, BOTTOM), last_pixel ? WHITE : NOTHING);
    EXPECT_EQ(pixels_of_colour(picture, WHITE), last_pixel ? WITH_LAST_PIXEL : WITH_LAST_PIXEL - 1);
  }
}

}  // namespace
}  // namespace tessu::test
