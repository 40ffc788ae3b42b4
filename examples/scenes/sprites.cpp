// Two dimensions: quads in screen coordinates, each tinted by its vertices, cut out by the alpha test or added as
// light.
#include <cmath>

#include "examples/kit/shapes.h"
#include "examples/kit/textures.h"
#include "examples/scenes.h"

namespace tessu::examples {
namespace {

using host::Context;

constexpr int32_t FISH_SIZE = 16;
constexpr const char* FISH[FISH_SIZE] = {
    "................", "................", "................", ".......+++......",
    "......++++#.....", "++...##+###+#...", "+++.###+###+##..", ".++####+###+#o#.",
    ".++####+###+####", "+++.###+###+###.", "++...##+###+##..", "......#+###+....",
    ".......++.......", "................", "................", "................",
};

uint32_t fish_texel(int32_t x, int32_t y) {
  // The row comes first, since each string is a row. Dots fall through to alpha 0, which the alpha
  // test rejects.
  switch (FISH[y][x]) {
    case '#': return 0xffffffff;
    case '+': return 0xff909090;
    case 'o': return 0xff000000;
    default: return 0;
  }
}

Colour blob(float u, float v) { return {1, 1, 1, smooth_step(0.5f, 0, std::hypot(u - 0.5f, v - 0.5f))}; }

Colour bubble(float u, float v) {
  const float radius = std::hypot(u - 0.5f, v - 0.5f);
  const float glint = smooth_step(0.14f, 0.04f, std::hypot(u - 0.35f, v - 0.33f));
  // The product forms the rim: it rises from radius 0.25, peaks near 0.45 and is gone at 0.5,
  // before the edge of the quad.
  return {1, 1, 1, glint + smooth_step(0.25f, 0.46f, radius) * smooth_step(0.5f, 0.44f, radius)};
}

// Collects quads as triangles already turned and placed, then draws them in one call and empties
// itself for reuse. Texture and render states apply at draw, not at add, so sprites that need
// different ones belong in separate batches.
class SpriteBatch {
 public:
  // About its centre. A negative width mirrors it.
  void add(float x, float y, float width, float height, float angle, uint32_t tint) {
    // Two triangles that share the diagonal from (1, 0) to (0, 1).
    constexpr float CORNERS[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
    constexpr float PIXEL_CENTRE = 0.5f;  // Pixels lie on whole numbers, and texels between them.
    const float cosine = std::cos(angle), sine = std::sin(angle);
    for (const auto& [u, v] : CORNERS) {
      // With y downwards a positive angle turns clockwise: at a quarter turn, right becomes down.
      const float right = (u - 0.5f) * width, down = (v - 0.5f) * height;
      vertices_.push_back({x + right * cosine - down * sine - PIXEL_CENTRE,
                           y + right * sine + down * cosine - PIXEL_CENTRE, 0, 1, tint, u, v});
    }
  }

  void draw(Context& context) {
    constexpr VertexFormat FORMAT = VertexFormat(PositionKind::TRANSFORMED_FLOAT).with_diffuse().with_set(2);
    context.draw_vertices(PrimitiveType::TRIANGLE_LIST, FORMAT, vertices_);
    vertices_.clear();
  }

 private:
  // The order of the fields must match FORMAT in draw. The reciprocal w of 1 means no perspective.
  struct Vertex {
    float x, y, z, reciprocal_w;
    uint32_t tint;
    float u, v;
  };
  std::vector<Vertex> vertices_;
};

}  // namespace

void draw_sprites(Context& context) {
  SpriteBatch batch;
  draw_backdrop(context, 0xff1888b8, 0xff04143c);
  // A negative width reverses the winding, and culling would drop the mirrored fish.
  context.set(RenderState::CULL_MODE, CullMode::NONE);
  // Multiplies the texture's alpha by the tint's, which sets the strength of the beams and
  // bubbles.
  context.set_alpha_rule(0, {StageOperation::MODULATE});

  context.set_texture(
      0, context.create_texture(host::Image::painted(FISH_SIZE, FISH_SIZE, fish_texel), Format::ARGB_1555));
  context.set(RenderState::ALPHA_TEST_ENABLE, true);
  context.set(RenderState::ALPHA_FUNCTION, CompareFunction::GREATER);
  for (int i = 0; i < 60; ++i) {
    const float angle = 0.31f * i, radius = 30 + 1.4f * i + 16 * scatter(i, 0);
    // A spiral of nearly three turns. The position at an angle and the sprite's own turn agree, so
    // each fish, drawn facing right, heads clockwise along its circle.
    batch.add(120 + radius * std::sin(angle), 140 - radius * std::cos(angle), 16, 16, angle, 0xff68b8d8);
  }
  batch.add(84, 222, 80, 80, 0, 0xffff8828);
  batch.add(178, 92, -48, 48, 0, 0xffffd838);
  batch.add(186, 278, -48, 48, 0, 0xffff6090);
  batch.add(46, 58, 32, 32, 0, 0xff80f0a0);
  batch.draw(context);

  context.set(RenderState::BLEND_ENABLE, true);
  context.set(RenderState::SOURCE_BLEND, Blend::SOURCE_ALPHA);
  // Adds to what is there, so overlapping beams brighten each other and their order does not
  // matter.
  context.set(RenderState::DESTINATION_BLEND, Blend::ONE);
  bind_pattern(context, 0, 64, blob);
  // Centred on the top edge, so only the lower half of each blob shows, brightest at the surface.
  // The angles fan out from 0.45 to 0.03.
  for (int i = 0; i < 7; ++i) batch.add(30 + 32.0f * i, 0, 20 + 30 * scatter(i, 1), 520, 0.45f - 0.07f * i, 0x48c0f0e0);
  batch.draw(context);

  bind_pattern(context, 0, 64, bubble);
  for (int i = 0; i < 11; ++i) {
    const float size = 6 + 0.9f * i + 5 * scatter(i, 2);
    // Each bubble is 19 pixels above the last, and larger but for the scatter.
    batch.add(132 + 9 * std::sin(1.3f * i), 208 - 19.0f * i, size, size, 0, 0xb0ffffff);
  }
  batch.draw(context);
}

}  // namespace tessu::examples
