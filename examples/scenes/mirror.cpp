// The stencil marks a polished table. The objects are drawn upside down within the mark, the table is blended over
// them, and their shadows darken each marked pixel once, however many triangles cover it.
#include <cmath>

#include "examples/kit/lights.h"
#include "examples/kit/shapes.h"
#include "examples/kit/textures.h"
#include "examples/scenes.h"

namespace tessu::examples {
namespace {

using host::Context;

// Must differ from zero, which the shadows write over it.
constexpr uint32_t TABLE_MARK = 1;
constexpr Vector3 SUN = {0.75f, -1, -0.1f};
constexpr Matrix UPSIDE_DOWN = scaling(1, -1, 1);
// Slides each point along SUN down to y = 0, so (0, 2, 0) lands at (1.5, 0, -0.2). This holds only
// while SUN.y is -1, since x and z then give the shift for each unit of height.
constexpr Matrix ONTO_THE_TABLE = {{{1, 0, 0, 0}, {SUN.x, 0, SUN.z, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

struct Object {
  host::Mesh mesh;
  Matrix place;
  Colour colour;
};

// The centre is at v = 0 and the rim at v = 1. It lies at height 0, the plane in which the
// reflection is mirrored and onto which the shadows fall.
Vector3 disc(float u, float v) { return revolved(u, 2.3f * v, 0); }

Colour inlay(float u, float v) {
  // The product changes sign across either sine's zeros, which makes a chequer of 16 sectors. Its
  // fourth ring ends at v = 4 / 4.4 = 0.909, just inside the gold rim.
  const float squares = std::sin(TURN * 8 * u) * std::sin(TURN * 2.2f * v);
  const Colour stone = host::mix(rgb(0x60748c), rgb(0xa8b8cc), smooth_step(-0.03f, 0.03f, squares));
  // The rim is opaque, while the stone lets 40% of the reflection through.
  return v > 0.91f ? rgb(0xd8b060) : Colour{stone.red, stone.green, stone.blue, 0.6f};
}

// Applies the extra matrix after each object's own place. The world transform goes back to
// identity at the end because the table is drawn without setting one.
void draw_objects(Context& context, const std::vector<Object>& objects, const Matrix& then) {
  for (const Object& object : objects) {
    context.set_transform(TransformKind::WORLD, object.place * then);
    context.set_material(glossy(object.colour, 40));
    context.draw(object.mesh);
  }
  context.set_transform(TransformKind::WORLD, IDENTITY_MATRIX);
}

void set_stencil(Context& context, CompareFunction test, StencilOperation on_passing) {
  context.set(RenderState::STENCIL_FUNCTION, test);
  context.set(RenderState::STENCIL_PASS, on_passing);
}

// Switches between solid objects and flat layers. With depth off, the table leaves no depth that
// would hide the reflection beneath it, and the shadows need not compete with the surface they lie
// in.
void set_lit_and_solid(Context& context, bool on) {
  for (const RenderState state : {RenderState::LIGHTING, RenderState::SPECULAR_ENABLE, RenderState::DEPTH_ENABLE}) {
    context.set(state, on);
  }
  context.set(RenderState::BLEND_ENABLE, !on);
}

}  // namespace

void draw_mirror(Context& context) {
  const host::Mesh table = create_mesh(context, disc, 96, 16);
  const host::Mesh ball = create_mesh(context, sphere, 48, 32);
  const std::vector<Object> objects = {
      {create_mesh(context, ring, 96, 32), rotation_x(PI / 2) * rotation_y(0.6f) * translation(-0.3f, 1, 0.6f),
       rgb(0xe8402c)},
      {ball, scaling(0.45f) * translation(0.55f, 0.45f, -0.55f), rgb(0x20a0e0)},
      {ball, scaling(0.28f) * translation(-0.75f, 0.28f, -1.15f), rgb(0xf0c020)},
  };

  draw_backdrop(context, 0xff30405c, 0xff0c1018);
  context.set_transform(TransformKind::PROJECTION, perspective(0.72f, 1, 20));
  context.set_transform(TransformKind::VIEW, look_at({0, 3.5f, -5.6f}, {0, 0.15f, 0}));
  context.set(RenderState::AMBIENT, 0xff585858);
  // The scaled balls would otherwise be lit with normals of the wrong length.
  context.set(RenderState::NORMALISE_NORMALS, true);
  context.set(RenderState::SOURCE_BLEND, Blend::SOURCE_ALPHA);
  context.set(RenderState::DESTINATION_BLEND, Blend::INVERSE_SOURCE_ALPHA);
  context.set(RenderState::STENCIL_ENABLE, true);
  context.set(RenderState::STENCIL_REFERENCE, TABLE_MARK);

  // The mark: a material without alpha leaves no colour.
  set_lit_and_solid(context, false);
  set_stencil(context, CompareFunction::ALWAYS, StencilOperation::REPLACE);
  context.set_material({});
  context.draw(table);

  // The reflection: a mirror turns the winding round, and the light with it.
  set_lit_and_solid(context, true);
  set_stencil(context, CompareFunction::EQUAL, StencilOperation::KEEP);
  context.set(RenderState::CULL_MODE, CullMode::CLOCKWISE);
  context.set_light(0, sunlight(rgb(0xffffff), {SUN.x, -SUN.y, SUN.z}));
  draw_objects(context, objects, UPSIDE_DOWN);
  // Back to the usual side before the table and the upright objects, which are not mirrored.
  context.set(RenderState::CULL_MODE, CullMode::ANTICLOCKWISE);

  set_lit_and_solid(context, false);
  bind_pattern(context, 0, 512, inlay);
  context.set_colour_rule(0, {StageOperation::SELECT_ARGUMENT_1});
  // Keeps linear filtering at the rim from mixing in the centre of the table, at the other end of
  // v.
  context.set(0, StageState::ADDRESS_V, AddressMode::CLAMP);
  context.draw(table);

  // The shadows take their colour from the texture factor, and wipe the mark where they fall.
  set_stencil(context, CompareFunction::EQUAL, StencilOperation::ZERO);
  // The alpha 0x70 covers 112/255 of the table, about 44%.
  context.set(RenderState::TEXTURE_FACTOR, 0x70080c20);
  context.set_colour_rule(0, {StageOperation::SELECT_ARGUMENT_1, ArgumentSource::FACTOR});
  context.set_alpha_rule(0, {StageOperation::SELECT_ARGUMENT_1, ArgumentSource::FACTOR});
  draw_objects(context, objects, ONTO_THE_TABLE);

  set_lit_and_solid(context, true);
  // The upright objects also cover pixels outside the table and pixels whose mark is wiped. The
  // reflection's depths do not hide them: seen from above, all that is below the table lies
  // farther along the same line of sight.
  context.set(RenderState::STENCIL_ENABLE, false);
  context.set_colour_rule(0, {StageOperation::DISABLE});
  context.set_alpha_rule(0, {StageOperation::DISABLE});
  context.set_light(0, sunlight(rgb(0xffffff), SUN));
  draw_objects(context, objects, IDENTITY_MATRIX);
}

}  // namespace tessu::examples
