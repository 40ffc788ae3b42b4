// The scenes of the gallery. Each is given a new context inside a scene, and leaves one frame in its back buffer.
#pragma once

#include "platform/host/runtime/context.h"

namespace tessu::examples {

void draw_knot(host::Context& context);
void draw_landscape(host::Context& context);
void draw_vase(host::Context& context);
void draw_mirror(host::Context& context);
void draw_sprites(host::Context& context);
void draw_planet(host::Context& context);
void draw_test_card(host::Context& context);

struct Scene {
  const char* name;
  const char* description;
  void (*draw)(host::Context&);
  host::ContextOptions options;
};

constexpr int32_t SCREEN_WIDTH = 480;
constexpr int32_t SCREEN_HEIGHT = 640;

constexpr host::ContextOptions SIXTEEN_BITS = {Format::RGB_565, Format::DEPTH_16};
// The present stretches such a frame over the screen.
constexpr host::ContextOptions FLAT_AND_COARSE = {Format::ARGB_8888, Format::NONE, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2};

constexpr Scene SCENES[] = {
    {"knot", "a textured mesh with the highlights of three lamps", draw_knot},
    {"landscape", "mountains and a lake in fog", draw_landscape},
    {"vase", "three textures at once, two of them with generated coordinates", draw_vase},
    {"mirror", "a reflection and shadows, by blending and the stencil", draw_mirror},
    {"sprites", "sprites from pre-transformed vertices", draw_sprites, FLAT_AND_COARSE},
    {"planet", "16.16 numbers throughout, drawn in 16 bits", draw_planet, SIXTEEN_BITS},
    {"test_card", "clears, fills, copies and stretches in the four colour formats", draw_test_card, FLAT_AND_COARSE},
};

}  // namespace tessu::examples
