/*
 * Draws small shapes through the pw_ calls into a target of 4 x 4 pixels and compares the red
 * bytes with values worked out by hand. The fixture opens the device and loads a vertex program
 * that passes on a position and a value, and a pixel program that shows the value as colour. A
 * test sets state, draws corners and calls take_reds, which also clears the colours for the next
 * draw. Faults that the host finds in a program collect until they are taken, and the destructor
 * expects none to be left, so a test that provokes them must take them itself.
 */
#include "platform/include/paintwren/draw.h"

#include <gtest/gtest.h>

#include "compiler/include/bits.h"
#include "platform/host/paintwren/draw/control.h"
#include "platform/include/paintwren/context.h"
#include "platform/include/paintwren/programs.h"
#include "platform/include/paintwren/resources.h"
#include "platform/include/plenor.h"
#include "platform/include/vrxuser.h"
#include "tests/models/microcode/assembler.h"

namespace tessu::test::assembly {
namespace {

constexpr int SIDE = 4;

// Goes into the vertex buffer as it is: attach uses its size as the stride and the size of the
// first member as the offset of the second.
struct Corner {
  Float4 position;
  Float4 value;
};
using Corners = std::vector<Corner>;
// The red bytes of the target, row by row.
using Reds = std::vector<int>;

// Red is given in byte units and divided by 255, so that red 30 comes back from take_reds as 30.
Corner at(float x, float y, float red, float z = 0, float alpha = 1) {
  return {{x, y, z, 1}, {red / 255, 0, 0, alpha}};
}

// A strip in screen coordinates that covers the target exactly.
Corners quad(const Float4& top_left, const Float4& bottom_right, float z = 0) {
  // The first lane of the value changes only from left to right and the second only from top to
  // bottom; the other two come from top_left everywhere.
  const auto corner = [&](bool right, bool low) {
    Float4 value = top_left;
    if (right) value[X] = bottom_right[X];
    if (low) value[Y] = bottom_right[Y];
    // Pixel centres lie at whole coordinates, so the edges are at -0.5 and 3.5. A value that runs
    // from 0 to 1 across the quad is 0.125, 0.375, 0.625 and 0.875 at the four centres.
    return Corner{{right ? SIDE - 0.5F : -0.5F, low ? SIDE - 0.5F : -0.5F, z, 1}, value};
  };
  return {corner(false, false), corner(true, false), corner(false, true), corner(true, true)};
}
Corners flat_quad(float red, float z = 0, float alpha = 1) { return quad({red / 255, 0, 0, alpha}, {red / 255}, z); }

Word fetch_input(int temporary, int input) {
  return Word::fetch(FetchOpcode::VERTEX, temporary, "xyzw", r(0, "x"), input);
}

// Input 0 lands in r1 and input 1 in r3, so `position` is normally r(1). The value leaves through
// out(1), and the pixel programs read it as r(1).
Assembler vertex_program(const Source& position) {
  return Assembler()
      .exec({fetch_input(1, 0), fetch_input(3, 1)})
      .allocate(ExportKind::POSITION)
      .exec({move(out(EXPORT_POSITION), position).waiting()})
      .allocate(ExportKind::PARAMETERS)
      .end({move(out(1), r(3))});
}

// The given word must write r0, because the last move exports r0 as the colour.
Assembler pixel_program(const Word& into_r0) {
  return Assembler().exec({into_r0}).allocate(ExportKind::PARAMETERS).end({move(out(EXPORT_COLOUR), r(0)).waiting()});
}

// The members are initialised in the order of their declarations, before the constructor body
// binds the surfaces and loads the programs. Tests that load another program later do not bind the
// executable again.
class DrawTest : public testing::Test {
 protected:
  DrawTest() {
    pw_context_setrendertargets(context, target, depth, 0);
    pw_viewport(context, 0, 0, 0, SIDE, SIDE);
    load(PwShaderType::VERTEX, vertex_program(r(1)));
    load(PwShaderType::PIXEL, pixel_program(move(to(0), r(1))));
    pw_gpuprogram_loadexecutable(context, program, true);
  }

  ~DrawTest() override {
    // Reads the faults while everything still exists. What follows frees the objects of the
    // context before the context, then the device, then the library, the reverse of how they were
    // made.
    EXPECT_EQ(host::take_draw_faults(), "");
    for (PwVbo* buffer : buffers) pw_vbo_free(context, buffer);
    pw_texture_free(context, texture);
    pw_gpuprogram_free(context, program);
    pw_surface_free(context, target);
    pw_surface_free(context, depth);
    pw_context_destroy(context);
    vrx_device_close(device);
    vrx_library_close();
  }

  void load(PwShaderType type, const Assembler& source) {
    // The bytes are kept in the fixture, so the pointer passed on below does not refer to a
    // temporary. Loading the same type again replaces them.
    const std::vector<uint8_t>& bytes = binaries[number_of(type)] = source.bytes();
    const void* binary = bytes.data();
    const auto size = static_cast<uint32_t>(bytes.size());
    pw_gpuprogram_setshaderbinary(program, 1, &type, &binary, &size);
  }

  template <typename Element>
  PwVbo* buffer_of(const std::vector<Element>& elements) {
    PwVbo* buffer = pw_vbo_alloc(context, PwVboUse::GEOMETRY, elements.size() * sizeof(Element));
    pw_vbo_cache_buffer(context, buffer, elements.data());
    // Recorded so that the destructor frees it; callers must not free the buffer themselves.
    return buffers.emplace_back(buffer);
  }

  void attach(const Corners& corners) {
    VertexAttributeRecord position = {PwElementType::FLOAT, 4, 4, sizeof(Corner), 0, PwComponentOrder::STRAIGHT};
    position.buffer = buffer_of(corners);
    // Both attributes read the same buffer with the same stride; only the offset of the second
    // differs.
    VertexAttributeRecord attributes[] = {position, position};
    attributes[1].offset = sizeof(Float4);
    // These are the input numbers that the fetches of vertex_program name.
    const int32_t slots[] = {0, 1};
    pw_primitive_attachvbos(context, 2, attributes, slots);
  }

  void draw(const Corners& corners, PwPrimitive primitive = PwPrimitive::TRIANGLE_STRIP) {
    attach(corners);
    pw_primitive_drawarrays(context, primitive, 0, corners.size());
  }

  void enable(std::initializer_list<PwEnable> features) {
    for (const PwEnable feature : features) pw_state_enables(context, feature, true);
  }

  // Also clears the colours.
  Reds take_reds(int rows = SIDE) {
    // A texel 0xAARRGGBB lies in memory as blue, green, red, alpha.
    constexpr int RED_BYTE = 2;
    Reds reds;
    for (int i = 0; i < rows * SIDE; ++i) {
      // Rows are row_length pixels apart, which need not be SIDE. For i = 6 this reads column 2 of
      // row 1.
      reds.push_back(target->pixels[(i / SIDE * target->row_length + i % SIDE) * target->bytes_per_pixel + RED_BYTE]);
    }
    // Clears the whole target even when fewer rows were read. Depth and stencil stay as they are,
    // and the stencil test below relies on that.
    pw_primitive_clear(context, PW_CLEAR_COLOUR);
    return reds;
  }

  // Besides loading the level, this binds the texture and replaces the pixel program by one that
  // samples at the interpolated value. From then on the corner values are texture coordinates. The
  // number of rows follows from the width: 16 texels of width 4 make 4 rows.
  void load_level(uint32_t level, int32_t width, const Reds& reds) {
    std::vector<uint32_t> texels;
    for (const int red : reds) texels.push_back(red << 16);
    pw_texture_loadimage(context, texture, pw_texture_get2dimage(texture), level, PwTextureFormat::ARGB_8888, width,
                         texels.size() / width, 1, width * sizeof(uint32_t), texels.data());
    // The binding and the fetch in the program must name the same sampler.
    const uint32_t sampler = 2;
    pw_gpuprogram_loadsamplers(context, 1, &sampler, &texture);
    load(PwShaderType::PIXEL, pixel_program(Word::fetch(FetchOpcode::SAMPLE, 0, "xyzw", r(1), sampler)));
  }

  // Comes first among the members because the device is opened by the next initialiser.
  int library = vrx_library_open(0);
  VrxDevice* device = vrx_device_open(1, 0);
  PwContext* context = pw_context_create(device, get_plenor_settings());
  PwSurface* target = pw_surface_alloc(context, PwSurfaceFormat::ARGB_8888, SIDE, SIDE, 0);
  PwSurface* depth = pw_surface_alloc(context, PwSurfaceFormat::DEPTH_24_STENCIL_8, SIDE, SIDE, 0);
  PwGpuProgram* program = pw_gpuprogram_alloc(context);
  PwTexture* texture = pw_texture_alloc(PwTextureType::TWO_DIMENSIONAL, 0);
  // Indexed by the number of the shader type, so a type numbered above PIXEL would not fit.
  std::vector<uint8_t> binaries[number_of(PwShaderType::PIXEL) + 1];
  std::vector<PwVbo*> buffers;
};

TEST_F(DrawTest, NeighboursShareNoPixelAndTakeTheirFirstVertexWhenFlat) {
  // Blending adds up whatever is drawn, so a pixel that two triangles both filled would show the
  // sum of their reds.
  enable({PwEnable::BLEND, PwEnable::CULL_FACE});
  pw_blend_func(context, PwBlendFactor::ONE, PwBlendFactor::ONE, PwBlendFactor::ONE, PwBlendFactor::ONE);
  // Clears the bit of parameter 1, which carries the value, so each triangle takes one vertex's
  // red instead of a blend.
  pw_shade_mode_mask(context, ~(1U << 1));
  const Corners strip = {at(0, 0, 1), at(3, 0, 2), at(0, 3, 4), at(3, 3, 8)};
  draw(strip);
  // With the default winding both triangles of the strip face away and are culled.
  EXPECT_EQ(take_reds(), Reds(SIDE * SIDE));

  pw_front_face(context, PwWinding::CLOCKWISE);
  draw(strip);
  // Pixels (2, 1) and (1, 2) lie on the shared diagonal and show 2, not 3, so only the second
  // triangle has them. The right and bottom edges at 3 stay empty.
  EXPECT_EQ(take_reds(), (Reds{1, 1, 1, 0, /**/ 1, 1, 2, 0, /**/ 1, 2, 2, 0, /**/ 0, 0, 0, 0}));
  draw({strip[0], strip[1], strip[3], strip[2]}, PwPrimitive::TRIANGLE_FAN);
  // The triangles of a fan take 2 and 8, so the vertex that counts is the one after the hub, not
  // the hub with its 1.
  EXPECT_EQ(take_reds(), (Reds{2, 2, 2, 0, /**/ 8, 2, 2, 0, /**/ 8, 8, 2, 0, /**/ 0, 0, 0, 0}));
}

TEST_F(DrawTest, DrawsPointsLinesAndOutlines) {
  draw({at(0, 0, 0), at(3, 1, 30)}, PwPrimitive::LINES);
  draw({at(3.5F, 1.4F, 7), at(9, 9, 7)}, PwPrimitive::POINTS);
  // The line climbs from 0 to 30 over three steps, so it shows 0, 10 and 20 and leaves out its
  // end. The point at (3.5, 1.4) falls in pixel (3, 1), and the one at (9, 9) is off the target.
  EXPECT_EQ(take_reds(2), (Reds{0, 10, 0, 0, /**/ 0, 0, 20, 7}));

  enable({PwEnable::POLYGON_MODE});
  pw_polygon_mode(context, PwFace::BACK, PwPolygonMode::LINES);
  draw({at(0, 0, 1), at(4, 0, 1), at(0, 4, 1)});
  // Only the outline is drawn: the slanted side passes through (3, 1), (2, 2) and (1, 3), and its
  // ends at 4 are off the target.
  EXPECT_EQ(take_reds(), (Reds{1, 1, 1, 1, /**/ 1, 0, 0, 1, /**/ 1, 0, 1, 0, /**/ 1, 1, 0, 0}));

  enable({PwEnable::LINE_LAST_PIXEL});
  // Runs from right to left, so pixel 0 is the last one; without the enabled state it would stay
  // 0.
  draw({at(2, 0, 5), at(0, 0, 5)}, PwPrimitive::LINE_STRIP);
  EXPECT_EQ(take_reds(1), (Reds{5, 5, 5, 0}));
}

TEST_F(DrawTest, InterpolatesInPerspectiveAndClips) {
  enable({PwEnable::CLIPPING, PwEnable::VIEWPORT_TRANSFORM});
  // The right side has w = 3, so x / w spans -1..1 while the value is interpolated in perspective.
  const auto wall = [](float left_z, float right_z) {
    return Corners{
        {{-1, 9, left_z, 1}, {0}}, {{3, 9, right_z, 3}, {1}}, {{-1, -9, left_z, 1}, {0}}, {{3, -9, right_z, 3}, {1}}};
  };
  // At share s of the width, the value is s / (3 - 2s).
  draw(wall(0.5F, 0.5F));
  // The pixels are at s = 0, 0.25, 0.5 and 0.75, so the values are 0, 0.1, 0.25 and 0.5 of 255,
  // rounded.
  EXPECT_EQ(take_reds(1), (Reds{0, 26, 64, 128}));
  draw(wall(-1, 3.5F));
  // Depth is -1 + 4.5 x value, which at the four pixels is -1, -0.55, 0.125 and 1.25. The first
  // two lie before the near plane at 0.
  EXPECT_EQ(take_reds(1), (Reds{0, 0, 64, 128})) << "the near plane";
  draw(wall(0, 6));
  // Depth is 6 x value and w is 1 + 2 x value. At pixel 2 both are 1.5, so its centre is on the
  // right edge of what remains, and right edges are not filled.
  EXPECT_EQ(take_reds(1), (Reds{0, 26, 0, 0})) << "the far plane";

  pw_viewport(context, 0, 1, 1, 2, 2);
  // Dividing the last corner by its w of -0.1 would turn y = -9 into 90 and put it on the wrong
  // side, so the triangle has to be clipped first.
  draw({{{-9, 9, 0, 1}, {1}}, {{9, 9, 0, 1}, {1}}, {{0, -9, 0, -0.1F}, {1}}});
  EXPECT_EQ(take_reds(2), (Reds{0, 0, 0, 0, /**/ 0, 255, 255, 0})) << "a corner behind the eye";
}

TEST_F(DrawTest, AddressesAndFiltersTextures) {
  // One row of two texels, with centres at 0.25 and 0.75.
  load_level(0, 2, {0, 200});
  const struct {
    PwAddressMode mode;
    PwFilter filter;
    float left, right;
    Reds reds;
  } cases[] = {
      {PwAddressMode::WRAP, PwFilter::POINT, -1, 1, {0, 200, 0, 200}},
      {PwAddressMode::MIRROR, PwFilter::POINT, -1, 1, {200, 0, 0, 200}},
      {PwAddressMode::CLAMP, PwFilter::POINT, -1, 1, {0, 0, 0, 200}},
      {PwAddressMode::WRAP, PwFilter::LINEAR, 0, 1, {50, 50, 150, 150}},
      {PwAddressMode::CLAMP, PwFilter::LINEAR, 0, 1, {0, 50, 150, 200}},
      {PwAddressMode::WRAP, PwFilter::LINEAR, 1e30F, 1e30F, {0, 0, 0, 0}},
  };
  for (const auto& [mode, filter, left, right, reds] : cases) {
    pw_texture_setstate(texture, PwTextureState::ADDRESS_U, number_of(mode));
    pw_texture_setstate(texture, PwTextureState::MAGNIFY_FILTER, number_of(filter));
    // From -1 to 1 the pixels sample at -0.75, -0.25, 0.25 and 0.75. From 0 to 1 the first samples
    // at 0.125, which when wrapped mixes a quarter of the 200 into the 0 and gives 50.
    draw(quad({left}, {right}));
    EXPECT_EQ(take_reds(1), reds);
  }

  // The mask has a bit for each lane, so this one is the first lane of parameter 1, the coordinate
  // in use.
  pw_wrap_mode_mask(context, 0, 1 << LANE_COUNT);
  pw_texture_setstate(texture, PwTextureState::MAGNIFY_FILTER, number_of(PwFilter::POINT));
  draw(quad({0.05F}, {0.85F}));
  // 0.05 and 0.85 are 0.8 apart, so the short way runs down from 0.05 to -0.15. It samples at
  // 0.025, -0.025, -0.075 and -0.125; the long way would give 0, 0, 200, 200.
  EXPECT_EQ(take_reds(1), (Reds{0, 200, 200, 200})) << "the short way round";
}

TEST_F(DrawTest, ChoosesMipLevels) {
  // Each level has a single red, so the result tells which level was used, or in what mixture.
  load_level(0, 4, Reds(16, 0));
  load_level(1, 2, Reds(4, 100));
  load_level(2, 1, Reds(1, 200));
  const struct {
    PwFilter filter;
    float repeats;
    uint32_t bias;
    int red;
  } cases[] = {{PwFilter::BASE_LEVEL_ONLY, 2, 0, 0}, {PwFilter::POINT, 1, 0, 0},     {PwFilter::POINT, 2.5F, 0, 100},
               {PwFilter::POINT, 64, 0, 200},        {PwFilter::LINEAR, 2, 16, 150}, {PwFilter::LINEAR, 2, 0x3f0, 50}};
  // The texture is 4 texels high and so is the target, so `repeats` is the number of texels per
  // pixel, and its logarithm to base 2 is the level. 2.5 gives 1.3, taken as level 1, and 64 gives
  // 6, held at the last level. With two repeats the biases move level 1 to 1.5 and 0.5, hence 150
  // and 50.
  for (const auto& [filter, repeats, bias, red] : cases) {
    pw_texture_setstate(texture, PwTextureState::MIP_FILTER, number_of(filter));
    pw_texture_setstate(texture, PwTextureState::LOD_BIAS, bias);
    draw(quad({0, 0}, {1, repeats}));
    EXPECT_EQ(take_reds(), Reds(SIDE * SIDE, red));
  }
}

TEST_F(DrawTest, TestsAlphaStencilAndDepth) {
  // The scissor keeps each case in its own column, so a single read at the end shows all of them.
  const auto draw_in_column = [&](int column, const Corners& corners) {
    pw_scissor(context, PwScissorUse::DRAW, column, 0, 1, SIDE);
    draw(corners);
  };
  pw_clear_depth(context, 0.5F);
  pw_primitive_clear(context, PW_CLEAR_DEPTH | PW_CLEAR_STENCIL);
  enable({PwEnable::SCISSOR_TEST, PwEnable::ALPHA_TEST, PwEnable::STENCIL_TEST, PwEnable::DEPTH_TEST});
  pw_alpha_func(context, PwCompare::GREATER);
  pw_alpha_ref(context, 128);
  pw_stencil_func(context, PwFace::BACK, PwCompare::ALWAYS, 1, ~0U);
  // The operations are for a failed stencil test, a failed depth test and a pass. Each column
  // therefore ends with a stencil that tells what happened to it.
  pw_stencil_op(context, PwFace::BACK, PwStencilOperation::KEEP, PwStencilOperation::DECREMENT,
                PwStencilOperation::REPLACE);
  draw_in_column(0, flat_quad(10, 0.25F));
  // The same depth as before does not pass, so red stays 10 and the stencil goes from 1 back to 0.
  draw_in_column(0, flat_quad(11, 0.25F));
  // Behind the cleared depth of 0.5, so the stencil is lowered from 0 and wraps to 255.
  draw_in_column(1, flat_quad(20, 0.75F));
  // Alpha 0.5 becomes 128, which is not greater than the reference, so neither colour nor stencil
  // changes.
  draw_in_column(2, flat_quad(30, 0.25F, 0.5F));
  enable({PwEnable::POLYGON_OFFSET});
  // Has to pull the quad from 0.75 to before 0.5, or the 40 would not appear.
  pw_polygon_offset(context, 0, -0.5F * (1 << 18));
  draw_in_column(3, flat_quad(40, 0.75F));
  pw_state_enables(context, PwEnable::SCISSOR_TEST, false);
  EXPECT_EQ(take_reds(1), (Reds{10, 0, 0, 40}));

  pw_state_enables(context, PwEnable::DEPTH_TEST, false);
  // Nothing may write the stencil while the loop below reads it.
  pw_stencil_mask(context, PwFace::BACK, 0);
  for (const int stencil : {0, 1, 255}) {
    pw_stencil_func(context, PwFace::BACK, PwCompare::EQUAL, stencil, ~0U);
    // Paints each stencil value as a red of the same number, which makes the stencil visible: 0,
    // 255, 0 and 1.
    draw(flat_quad(stencil));
  }
  EXPECT_EQ(take_reds(1), (Reds{0, 255, 0, 1}));
}

TEST_F(DrawTest, Blends) {
  using Factor = PwBlendFactor;
  // The target holds red 102 and alpha 0.8, the quad red 200 and alpha 0.24. The first case is 200
  // x 0.24 + 102 x 0.76 = 126, the second 200 x 102 / 255 = 80. In the third the source factor is
  // min(0.24, 1 - 0.8) = 0.2, so it gives 81.6 - 40 = 42. The last would give 200, but red is
  // masked and stays 102.
  const struct {
    Factor source, destination;
    PwBlendEquation equation;
    bool writes_red;
    int red;
  } cases[] = {
      {Factor::SOURCE_ALPHA, Factor::INVERSE_SOURCE_ALPHA, PwBlendEquation::ADD, true, 126},
      {Factor::DESTINATION_COLOUR, Factor::ZERO, PwBlendEquation::ADD, true, 80},
      {Factor::SOURCE_ALPHA_SATURATE, Factor::DESTINATION_ALPHA, PwBlendEquation::REVERSE_SUBTRACT, true, 42},
      {Factor::ONE, Factor::ONE, PwBlendEquation::SUBTRACT, true, 98},
      {Factor::ONE, Factor::ONE, PwBlendEquation::MAXIMUM, false, 102},
  };
  enable({PwEnable::BLEND});
  pw_clear_color(context, 0.4F, 0, 0, 0.8F);
  // Called only to fill the target with the new clear colour.
  take_reds();
  for (const auto& [source, destination, equation, writes_red, red] : cases) {
    pw_blend_func(context, source, destination, Factor::ONE, Factor::ZERO);
    pw_blend_equation(context, equation, equation);
    pw_color_mask(context, writes_red, true, true, true);
    draw(flat_quad(200, 0, 0.24F));
    EXPECT_EQ(take_reds(1)[0], red);
  }
}

TEST_F(DrawTest, StaysInsideItsBuffers) {
  attach({at(1, 0, 10), at(2, 0, 20), at(3, 0, 30)});
  const PwIndexSource indices = {nullptr, buffer_of<uint32_t>({0, 2, 0xffffffff, 3})};
  // Starts at the second index with a count far beyond the buffer. Index 2 draws the 30;
  // 0xffffffff and 3 name no vertex and must draw nothing.
  pw_primitive_drawelements(context, PwPrimitive::POINTS, true, &indices, 1, 0xffffffff);
  EXPECT_EQ(take_reds(1), (Reds{0, 0, 0, 30}));
  // Starts at vertex 1, so only 20 and 30 appear, and the count must stop at the end of the
  // buffer.
  pw_primitive_drawarrays(context, PwPrimitive::POINTS, 1, 0xffffffff);
  EXPECT_EQ(take_reds(1), (Reds{0, 0, 20, 30}));
}

TEST_F(DrawTest, ProcessesVerticesWithConstantsAndLiterals) {
  const auto literal = [](uint32_t number, ProgramConstant::Class kind, float x, float y) {
    return ProgramConstant{ProgramConstant::Type::FLOAT, 1, kind, number, {bits_of(x), bits_of(y)}};
  };
  const ProgramConstant literals[] = {literal(1, ProgramConstant::Class::ORDINARY, 0, 1),
                                      literal(3, ProgramConstant::Class::STATE, 1, 1)};
  LinkerData linker_data{};
  linker_data.vertex_constants = literals;
  linker_data.vertex_constant_count = std::size(literals);
  pw_gpuprogram_setlinkerdata(context, program, &linker_data, 1);
  const Float4 scale = {1, 0.5F, 2, 0};
  // Counted in lanes: lane 3 x LANE_COUNT is the start of constant 3, which the program reads as
  // c(3), apart from the literal k(3).
  pw_gpuprogram_loadconstants(context, 0, PwConstantBank::VERTEX, 3 * LANE_COUNT, LANE_COUNT, 1, scale.data());
  load(PwShaderType::VERTEX,
       Assembler()
           .exec({fetch_input(1, 1)})
           .allocate(ExportKind::MEMORY)
           .end({vector(VectorOpcode::MULTIPLY_ADD, out(EXPORT_ADDRESS), {r(2, "x"), k(1, "xyxx"), k(3)}),
                 vector(VectorOpcode::MULTIPLY, out(EXPORT_MEMORY), {r(1), c(3)}).waiting()}));

  attach({{}, {{}, {0.2F, 0.8F, 0.6F, 1}}});
  std::vector<uint32_t> colours = {7, 7, 7};
  const VertexAttributeRecord outputs[] = {
      {}, {PwElementType::UNSIGNED_BYTE, 1, 4, 4, 1, PwComponentOrder::RED_BLUE_EXCHANGED, 0, 0, buffer_of(colours)}};
  // Reads from vertex 1, writes from entry 2 and processes one vertex, so the two entries before
  // it must keep their 7.
  pw_process_vertices(context, 1, 2, 1, std::size(outputs), outputs);
  pw_vbo_sync_client_buffer(outputs[1].buffer, colours.data(), colours.size() * sizeof(uint32_t));
  // The product is (0.2, 0.4, 1.2, 0), stored as 0x33, 0x66, 0xff after clamping, and 0. Red and
  // blue are exchanged, so red is the third byte.
  EXPECT_EQ(colours, (std::vector<uint32_t>{7, 7, 0x003366ff}));
}

TEST_F(DrawTest, ReportsFaultyProgramsUnlessDrawingIsOff) {
  // Negates the position, which the full vertex program does not, so the two variants disagree.
  load(PwShaderType::POSITION_ONLY, vertex_program(-r(1)));
  host::set_drawing(false);
  draw(flat_quad(1));
  host::set_drawing(true);
  // The draw while drawing was off is not checked at all, though the variants already differ.
  EXPECT_EQ(host::take_draw_faults(), "");
  draw(flat_quad(1));
  EXPECT_EQ(host::take_draw_faults(), "position-only variant: vertex 0 is not where the program puts it\n");

  // Puts the matching variant back, so that the next report holds nothing but the fault of the
  // pixel program, which reads r40 without anything having written it.
  load(PwShaderType::POSITION_ONLY, vertex_program(r(1)));
  load(PwShaderType::PIXEL, pixel_program(move(to(0), r(40))));
  draw(flat_quad(1));
  EXPECT_EQ(host::take_draw_faults(), "pixel program: work word 3: an undefined value reaches export 0.xyzw\n");
  // The target is still clear, although the quads carry red 1.
  EXPECT_EQ(take_reds(), Reds(SIDE * SIDE));
}

}  // namespace
}  // namespace tessu::test::assembly
